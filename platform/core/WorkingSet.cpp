// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/WorkingSet.h"

#include "platform/os/WorkingSetTrim.h"

namespace WorkingSet {

void trim() noexcept
{
    os::trimWorkingSet();
}

} // namespace WorkingSet
