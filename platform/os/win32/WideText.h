// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// UTF-8 to and from the UTF-16 of Windows' wide calls.
namespace os::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
// A path for the wide calls: UTF-16 with '\' as the only separator.
std::wstring widePath(const std::string& utf8);

} // namespace os::win32
