// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TaskbarEntry;

// The main window's notification-area component. It has no icon image, so it
// never shows an icon; what the program relies on is HideForm hiding and
// restoring the application's taskbar window.
class TrayIconEx
{
public:
    explicit TrayIconEx(TaskbarEntry& taskbar) : m_taskbar(taskbar) {}

    bool Active = false;
    bool Animated = false; // stays without effect: there is no icon list
    bool Enabled = false;

    bool HideForm() const { return m_hideForm; }
    void setHideForm(bool hide);

private:
    TaskbarEntry& m_taskbar;
    bool m_hideForm = false;
};
