// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/MachineIdentity.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

namespace os {

std::string computerName()
{
    std::array<char, 260> name{};
    // The zeroed array and size - 1 keep a final NUL even when a long name is cut without one.
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

std::string firstIpv4Address()
{
    std::array<char, 260> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // Only the first result is used, in getaddrinfo's order.
    if (::getaddrinfo(name.data(), nullptr, &hints, &result) != 0 || result == nullptr)
        return {};
    std::array<char, INET_ADDRSTRLEN> text{};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text.data(), text.size()) != nullptr;
    ::freeaddrinfo(result);
    return ok ? std::string(text.data()) : std::string();
}

} // namespace os
