// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace TestPorts {
// A port on 127.0.0.1 where nothing listens (bound and released at once).
quint16 unused();
} // namespace TestPorts
