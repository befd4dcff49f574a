// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/os/SystemError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

// A file open for reading while others are denied writing to it: on Windows
// by the share mode, for as long as it is open. Linux has no mandatory
// deny-write (locks are advisory, leases signal the holder instead of refusing
// the writer), so there others can still write; readers there take the file
// whole right after opening to keep that window short.
class InputFile
{
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    SystemError open(const std::string& path);
    // The file's size at the moment of asking.
    SystemError size(std::int64_t& bytes) const;
    // Reads up to capacity bytes; got is 0 at the end of the file.
    SystemError read(char* buffer, std::size_t capacity, std::size_t& got);
    void close();
    bool isOpen() const { return m_handle != kClosed; }

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t m_handle = kClosed;
};

} // namespace os
