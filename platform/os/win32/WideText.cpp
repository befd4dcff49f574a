// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/win32/WideText.h"

#include <windows.h>

#include <algorithm>

namespace os::win32 {

std::wstring widen(const std::string& utf8)
{
    // Empty input returns at once, because a zero length makes the conversion call fail instead of
    // returning zero.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // The first call, with no output buffer, measures the UTF-16 length; the second fills a string
    // of exactly that size, with no terminator counted because an explicit input size is given.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
    return out;
}

std::string narrow(const std::wstring& utf16)
{
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    // Same two-step conversion in the other direction: measure the UTF-8 length, then fill.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring widePath(const std::string& utf8)
{
    std::wstring path = widen(utf8);
    // Forward slashes become backslashes, so "C:/dados/a.txt" becomes L"C:\dados\a.txt".
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

} // namespace os::win32
