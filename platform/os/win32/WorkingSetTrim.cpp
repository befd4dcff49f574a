// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/WorkingSetTrim.h"

#include <windows.h>

namespace os {

// Every access right to a process (PROCESS_ALL_ACCESS of current Windows versions).
constexpr DWORD kAllAccess = 0x1FFFFF;

void trimWorkingSet() noexcept
{
    // Both limits at the all-ones value ask the system to drop as many pages as
    // it can; the results are deliberately not looked at.
    const HANDLE process = ::OpenProcess(kAllAccess, FALSE, ::GetCurrentProcessId());
    if (process == nullptr)
        return;
    ::SetProcessWorkingSetSize(process, static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    ::CloseHandle(process);
}

} // namespace os
