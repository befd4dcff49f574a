// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/TaskbarEntry.h"

TaskbarEntry::TaskbarEntry(const QString& title)
{
    setObjectName(QStringLiteral("TaskbarEntry"));
    setWindowTitle(title);
    resize(1, 1);
}

void TaskbarEntry::showEntry()
{
    // The state is set before show, so the window appears minimised and gives only a taskbar
    // entry.
    setWindowState(Qt::WindowMinimized);
    show();
}
