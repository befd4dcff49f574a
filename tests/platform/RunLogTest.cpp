// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/RunLog.h"
#include "platform/core/ComputerInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RunLog, WritesStampedSingleLinesAndRotatesAtItsLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AtualizaIbpt.log"));
    // The log is limited to 200; the checks below allow up to 60 more for the entry that crosses
    // the limit.
    RunLog log(path, 200);
    // The CRLF inside the message becomes " | ", so one entry stays on one line. The stamp comes
    // first, hence the space before "error".
    log.write(QStringLiteral("error: SMTP Error: Unable to Login.\r\nConnection refused"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    EXPECT_TRUE(first.endsWith(" error: SMTP Error: Unable to Login. | Connection refused\n")) << first.constData();
    EXPECT_EQ(first.count('\n'), 1);

    for (int i = 0; i < 20; ++i)
        log.write(QStringLiteral("step %1").arg(i));
    // After 20 more entries the log has rotated into a ".1" file, and both the new file and ".1"
    // stay near the limit.
    EXPECT_LE(QFileInfo(path).size(), 200 + 60);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".1")));
    EXPECT_LE(QFileInfo(path + QStringLiteral(".1")).size(), 200 + 60);
}

TEST(RunLog, AnUnwritablePlaceNeverFailsTheProgram)
{
    // The folder under /proc cannot be created, so the write fails; the failure must stay inside
    // RunLog.
    RunLog log(QStringLiteral("/proc/no-such-folder/AtualizaIbpt.log"));
    EXPECT_NO_THROW(log.write(QStringLiteral("start")));
    // A default-constructed RunLog has no path, and writing to it must not throw either.
    RunLog none;
    EXPECT_NO_THROW(none.write(QStringLiteral("start")));
}

TEST(ComputerInfo, IdentityIsTheNameADashAndAnIPv4Address)
{
    const QString identity = ComputerInfo::localIdentity();
    EXPECT_EQ(identity, ComputerInfo::computerName() + QStringLiteral(" - ") + ComputerInfo::ipAddress());
    EXPECT_FALSE(ComputerInfo::computerName().isEmpty());
    const QString ip = ComputerInfo::ipAddress();
    // An empty address is allowed; it is checked to be IPv4 only when present.
    if (!ip.isEmpty()) {
        EXPECT_EQ(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol) << ip.toStdString();
    }
}
