// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/AppendFile.h"

#include <windows.h>

#include <algorithm>
#include <io.h>
#include <stdlib.h>

// The C runtime's own calls (_write, _chsize_s, _fstat64) report errno values,
// which SystemError would read as GetLastError() codes here; so everything but
// the open and the close goes to the descriptor's Windows handle.
namespace os {

namespace {

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

SystemError moveToEnd(HANDLE file)
{
    return ::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END) ? SystemError() : SystemError::last();
}

} // namespace

SystemError AppendFile::size(std::int64_t& bytes) const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(m_fd), &size))
        return SystemError::last();
    bytes = size.QuadPart;
    return {};
}

SystemError AppendFile::write(const char* data, std::size_t length)
{
    const HANDLE file = handleOf(m_fd);
    // The handle has write access, not append-only access, so the end is
    // sought here as the runtime's _O_APPEND would; nobody else writes to it.
    if (const SystemError error = moveToEnd(file); error.failed())
        return error;
    while (length > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
        if (!::WriteFile(file, data, chunk, &written, nullptr))
            return SystemError::last();
        // Never spin on a write that takes nothing without saying why.
        if (written == 0)
            return SystemError(ERROR_DISK_FULL);
        data += written;
        length -= written;
    }
    return {};
}

SystemError AppendFile::truncate()
{
    const HANDLE file = handleOf(m_fd);
    if (!::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
        return SystemError::last();
    return {};
}

SystemError AppendFile::close()
{
    if (m_fd < 0)
        return {};
    const int fd = m_fd;
    m_fd = -1;
    // _close closes the handle too; a failed CloseHandle leaves its code in
    // _doserrno.
    _doserrno = 0;
    if (::_close(fd) == 0)
        return {};
    return SystemError(_doserrno != 0 ? static_cast<int>(_doserrno) : ERROR_INVALID_HANDLE);
}

} // namespace os
