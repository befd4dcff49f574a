// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// How the machine names itself, for the update log and the report. UTF-8.
namespace os {

// The computer's name (GetComputerNameW on Windows, the host name on Linux);
// empty when it cannot be read.
std::string computerName();

// The first IPv4 address the host's own name resolves to, in dotted decimal;
// empty when the name cannot be read or resolved.
std::string firstIpv4Address();

} // namespace os
