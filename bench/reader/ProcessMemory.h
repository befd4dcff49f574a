// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Resident-set figures of this process from /proc/self/status, in KiB.
namespace ProcessMemory {
qint64 residentKb(); // VmRSS: now
qint64 peakKb();     // VmHWM: the highest so far
} // namespace ProcessMemory
