// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/TrayIconEx.h"

#include "platform/shell/TaskbarEntry.h"

void TrayIconEx::setHideForm(bool hide)
{
    // True hides the taskbar window; false shows it again, minimised, through showEntry.
    if (hide)
        m_taskbar.hideEntry();
    else
        m_taskbar.showEntry();
}
