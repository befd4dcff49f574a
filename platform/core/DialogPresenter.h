// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Everything the program shows modally goes through this, so tests can record
// and answer each box without a person (see tests/support/DialogRecorder).
class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;

    // A Windows-style message box with one OK button; flags are MessageBoxFlags.
    // Returns when the box is closed.
    virtual void messageBox(const QString& text, const QString& caption, unsigned flags) = 0;

    // A box that asks: flags name its buttons (OkCancel or YesNo), its icon and
    // its default button. Returns the chosen button's number (IdOk, IdCancel,
    // IdYes, IdNo); a box closed without a choice answers Cancel.
    virtual int question(const QString& text, const QString& caption, unsigned flags) = 0;
};
