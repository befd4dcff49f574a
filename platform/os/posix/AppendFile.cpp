// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/AppendFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

SystemError AppendFile::size(std::int64_t& bytes) const
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        return SystemError::last();
    bytes = st.st_size;
    return {};
}

SystemError AppendFile::write(const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(m_fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return SystemError::last();
        }
        // A regular file takes at least one byte or says why not; this keeps a
        // system that does neither from spinning here for ever.
        if (written == 0)
            return SystemError(ENOSPC);
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return {};
}

SystemError AppendFile::truncate()
{
    // O_APPEND puts the next write at the new end, so no seek is needed.
    return ::ftruncate(m_fd, 0) == 0 ? SystemError() : SystemError::last();
}

SystemError AppendFile::close()
{
    if (m_fd < 0)
        return {};
    // The descriptor is gone whatever close() says, EINTR included: never retried.
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0 ? SystemError() : SystemError::last();
}

} // namespace os
