// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

InputFile::~InputFile()
{
    close();
}

SystemError InputFile::open(const std::string& path)
{
    close();
    // Non-blocking, so that a FIFO in the table's place fails at once instead
    // of waiting for a writer; regular files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return SystemError::last();
    m_handle = fd;
    return {};
}

SystemError InputFile::size(std::int64_t& bytes) const
{
    struct stat st
    {
    };
    if (::fstat(static_cast<int>(m_handle), &st) != 0)
        return SystemError::last();
    bytes = st.st_size;
    return {};
}

SystemError InputFile::read(char* buffer, std::size_t capacity, std::size_t& got)
{
    got = 0;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(m_handle), buffer, capacity);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR)
            return SystemError::last();
    }
}

void InputFile::close()
{
    if (m_handle != kClosed)
        ::close(static_cast<int>(m_handle));
    m_handle = kClosed;
}

} // namespace os
