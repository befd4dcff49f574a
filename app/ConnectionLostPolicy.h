// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The answer to a lost connection: five losses in a row are answered with
// reconnect-and-repeat, the sixth gives up and the count starts over. One
// instance per connection. Local failover stays off, so the driver never asks;
// the policy is kept ready for when it is switched on.
class ConnectionLostPolicy
{
public:
    enum TRetryMode { rmRaise, rmReconnect, rmReconnectExecute };
    enum TConnLostCause {
        clUnknown,
        clExecute,
        clOpen,
        clRefresh,
        clApply,
        clServiceQuery,
        clTransStart,
        clConnectionApply,
        clConnect
    };

    TRetryMode onConnectionLost(TConnLostCause cause);
    qint32 counter() const { return m_counter; }

private:
    qint32 m_counter = 0;
};
