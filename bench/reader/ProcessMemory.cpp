// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/reader/ProcessMemory.h"

#include <cstdio>
#include <cstring>

namespace {

// Returns the value in kB of the named line of /proc/self/status, or -1 when the file cannot be
// opened, the line is missing or its number cannot be read.
qint64 statusField(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    qint64 value = -1;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status)) {
        // The colon right after the name keeps a longer name that starts with it from matching.
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            long long kb = 0;
            if (std::sscanf(line + length + 1, "%lld", &kb) == 1)
                value = kb;
            // Stops at the first matching line, whether or not its number was read.
            break;
        }
    }
    std::fclose(status);
    return value;
}

} // namespace

namespace ProcessMemory {
qint64 residentKb()
{
    return statusField("VmRSS");
}
qint64 peakKb()
{
    return statusField("VmHWM");
}
} // namespace ProcessMemory
