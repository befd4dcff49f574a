// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/ComputerInfo.h"

#include "platform/core/OsText.h"
#include "platform/os/MachineIdentity.h"

namespace ComputerInfo {

QString computerName()
{
    return OsText::fromOs(os::computerName());
}

QString ipAddress()
{
    return OsText::fromOs(os::firstIpv4Address());
}

// Either part may be empty when it cannot be read: a machine named PC01 with no resolvable address
// gives "PC01 - ".
QString localIdentity()
{
    return computerName() + QStringLiteral(" - ") + ipAddress();
}

} // namespace ComputerInfo
