// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/Exception.h"

// The report mail could not be sent; the message is the failing step's text
// followed by the details the dialogue collected.
class ESmtpError : public Exception
{
public:
    using Exception::Exception;
};
