// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/os/SystemError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

// The download's partial file: opened by openForAppend (created when missing,
// others denied writing on Windows), every write going to its end. Each
// failure is the system's own error, as SystemError numbers it on that system.
// Closed when the object dies, where a failed close goes unreported: call
// close() where that failure matters.
class AppendFile
{
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    SystemError open(const std::string& path);
    bool isOpen() const { return m_fd >= 0; }
    // The file's size at the moment of asking.
    SystemError size(std::int64_t& bytes) const;
    // Writes every byte or fails; after a failure part of them may be in the file.
    SystemError write(const char* data, std::size_t length);
    // Cuts the file to nothing; later writes start from its beginning.
    SystemError truncate();
    // Some file systems report a failed write only here (NFS, for one).
    SystemError close();

private:
    int m_fd = -1; // the C runtime descriptor openForAppend gives
};

} // namespace os
