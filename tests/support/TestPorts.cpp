// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TestPorts.h"

#include <QTcpServer>

quint16 TestPorts::unused()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port; returning closes the probe and releases it.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
