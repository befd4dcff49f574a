// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/SystemError.h"

#include <cerrno>
#include <cstring>

namespace os {

SystemError SystemError::last()
{
    return SystemError(errno);
}

bool SystemError::notFound() const
{
    return m_code == ENOENT;
}

std::string SystemError::text() const
{
    // In the language of the process's locale; locales are taken as UTF-8 here,
    // as Qt 6 takes them.
    return std::strerror(m_code);
}

} // namespace os
