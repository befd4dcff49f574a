// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConnectionLostPolicy.h"

ConnectionLostPolicy::TRetryMode ConnectionLostPolicy::onConnectionLost(TConnLostCause)
{
    // The sixth call since a reset finds 5, returns rmRaise and starts over, so the seventh call
    // reconnects again.
    if (m_counter >= 5) {
        m_counter = 0;
        return rmRaise;
    }
    ++m_counter;
    return rmReconnectExecute;
}
