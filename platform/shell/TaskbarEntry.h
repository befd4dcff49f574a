// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The application's taskbar window: a minimised, otherwise empty top-level
// window titled with the application title. It gives the program a taskbar
// entry while the import window works hidden, and is what the tray component
// hides and restores.
class TaskbarEntry : public QWidget
{
public:
    explicit TaskbarEntry(const QString& title);

    void showEntry();
    void hideEntry() { hide(); }
};
