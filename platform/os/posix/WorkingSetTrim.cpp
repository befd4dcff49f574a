// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/WorkingSetTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace os {

// Without glibc nothing is done; malloc_trim(0) keeps no extra padding at the heap top.
void trimWorkingSet() noexcept
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace os
