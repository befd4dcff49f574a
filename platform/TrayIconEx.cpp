// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayIconEx.h"

#include "TaskbarEntry.h"

// Hiding the form also removes its taskbar entry, and showing restores it.
void TrayIconEx::setHideForm(bool hide)
{
    m_hideForm = hide;
    if (hide)
        m_taskbar.hideEntry();
    else
        m_taskbar.showEntry();
}
