// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/SystemError.h"

#include "platform/os/win32/WideText.h"

#include <windows.h>

namespace os {

SystemError SystemError::last()
{
    return SystemError(static_cast<int>(::GetLastError()));
}

bool SystemError::notFound() const
{
    // A missing file and a missing folder both count as not found.
    return m_code == ERROR_FILE_NOT_FOUND || m_code == ERROR_PATH_NOT_FOUND;
}

std::string SystemError::text() const
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(m_code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When the system has no text for the code, the code is shown as an unsigned number, e.g. code
    // 5 gives "Erro do sistema 5".
    if (length == 0 || buffer == nullptr)
        return "Erro do sistema " + std::to_string(static_cast<unsigned long>(static_cast<DWORD>(m_code)));
    // The buffer FormatMessageW allocated is copied before LocalFree releases it.
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    // System messages end in CR LF and sometimes a space; these trailing characters are stripped.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return win32::narrow(text);
}

} // namespace os
