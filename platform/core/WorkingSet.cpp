// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/WorkingSet.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace WorkingSet {

void trim() noexcept
{
    try {
#if defined(_WIN32)
        // Both limits at the all-ones value ask the system to drop as many
        // pages as it can; the results are deliberately not looked at.
        HANDLE process = OpenProcess(0x1FFFFF, FALSE, GetCurrentProcessId());
        SetProcessWorkingSetSize(process, static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
        CloseHandle(process);
#elif defined(__GLIBC__)
        malloc_trim(0);
#endif
    } catch (...) {
    }
}

} // namespace WorkingSet
