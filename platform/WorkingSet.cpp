// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkingSet.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace WorkingSet {

// glibc's malloc_trim(0) hands freed heap memory back to the system; elsewhere this does nothing.
void trim() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace WorkingSet
