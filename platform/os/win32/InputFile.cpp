// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/InputFile.h"

#include "platform/os/win32/WideText.h"

#include <windows.h>

#include <algorithm>

namespace os {

namespace {

// m_handle holds the Windows handle as an integer, so every API call below converts it back
// through this helper.
HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

InputFile::~InputFile()
{
    close();
}

SystemError InputFile::open(const std::string& path)
{
    // Any file already open is closed first, so reopening never leaves the earlier handle behind;
    // on failure m_handle stays kClosed.
    close();
    // Others may read it too, but not write, rename or delete it while it is open.
    const HANDLE file = ::CreateFileW(win32::widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // The error has to be taken from the thread's last error right away, before another call can
    // replace it.
    if (file == INVALID_HANDLE_VALUE)
        return SystemError::last();
    m_handle = reinterpret_cast<std::intptr_t>(file);
    return {};
}

SystemError InputFile::size(std::int64_t& bytes) const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(m_handle), &size))
        return SystemError::last();
    bytes = size.QuadPart;
    return {};
}

SystemError InputFile::read(char* buffer, std::size_t capacity, std::size_t& got)
{
    got = 0;
    DWORD n = 0;
    // ReadFile takes a DWORD count, so one call asks for at most 1 GiB (1u << 30): with a capacity
    // of 3 GiB, chunk is 1 GiB and got tells how much actually arrived.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
    if (!::ReadFile(handleOf(m_handle), buffer, chunk, &n, nullptr))
        return SystemError::last();
    // got stays 0 on failure; a successful read that returns 0 bytes means the end of the file.
    got = n;
    return {};
}

void InputFile::close()
{
    // Closing twice is harmless: only a handle that is not kClosed reaches CloseHandle, and the
    // member is reset either way.
    if (m_handle != kClosed)
        ::CloseHandle(handleOf(m_handle));
    m_handle = kClosed;
}

} // namespace os
