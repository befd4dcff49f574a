// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/os/SystemError.h"

#include <QString>

// The message of a failed file operation: the system's own text, a line
// break, then the file's path in square brackets, as the user's system writes it.
QString fileErrorText(os::SystemError error, const QString& path);
