// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/MachineIdentity.h"

#include "platform/os/win32/WideText.h"

#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <array>

namespace os {

std::string computerName()
{
    std::array<wchar_t, 260> name{};
    // On entry length is the buffer size in characters; on success it becomes the name's length
    // without the terminator, which is why the wstring is built from length.
    DWORD length = name.size();
    // A failed lookup gives an empty name.
    if (!::GetComputerNameW(name.data(), &length))
        return {};
    return win32::narrow(std::wstring(name.data(), length));
}

std::string firstIpv4Address()
{
    // Windows Sockets 1.1 is all the old name lookup needs; it is started and
    // shut down around each query.
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return {};
    std::string address;
    std::array<char, 260> name{};
    // Passing one less than the buffer size keeps the last, zero-filled character as a terminator
    // even when the name fills the buffer.
    if (::gethostname(name.data(), static_cast<int>(name.size()) - 1) == 0) {
        const hostent* host = ::gethostbyname(name.data());
        // Only an IPv4 result with at least one address is used; anything else leaves address
        // empty.
        if (host && host->h_addrtype == AF_INET && host->h_addr_list && host->h_addr_list[0]) {
            in_addr first{};
            // The list entries are raw byte pointers, so the four bytes of the first address are
            // copied into an in_addr for inet_ntoa.
            std::copy_n(host->h_addr_list[0], sizeof first, reinterpret_cast<char*>(&first));
            // inet_ntoa's text lives in a buffer of the sockets library, so it is copied into
            // address before WSACleanup.
            if (const char* text = ::inet_ntoa(first))
                address = text;
        }
    }
    ::WSACleanup();
    return address;
}

} // namespace os
