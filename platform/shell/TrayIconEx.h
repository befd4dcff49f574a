// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TaskbarEntry;

// The main window's notification-area component. It has no icon image and no
// icon list, so it never shows or animates an icon, and its other switches
// have no effect; what the program relies on is HideForm hiding and restoring
// the application's taskbar window.
class TrayIconEx
{
public:
    explicit TrayIconEx(TaskbarEntry& taskbar) : m_taskbar(taskbar) {}

    void setHideForm(bool hide);

private:
    TaskbarEntry& m_taskbar;
};
