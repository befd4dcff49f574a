// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The machine's identity as the update log and the report show it.
namespace ComputerInfo {

// The computer's name; empty when it cannot be read.
QString computerName();

// The first IPv4 address the host's own name resolves to, in dotted decimal;
// empty when the name cannot be read or resolved.
QString ipAddress();

// Computer name, " - ", IP address.
QString localIdentity();

} // namespace ComputerInfo
