// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/program/ProgramFolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <iostream>

TEST(Program, WithNothingDueItEndsAfterAboutASecondWithExitCodeZero)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    // With these three rows the test expects the program to find no update due. It should end
    // without opening its import window, which the last assertion checks in the log.
    dbs.exec(dbs.local(), QStringLiteral("insert into configuracao values (1, 'Loja', 'RJ', 1)"));
    dbs.exec(dbs.local(), QStringLiteral("insert into ibpt (codigo, tipo, datavenc) values ('1', 0, '2024-02-29')"));
    dbs.exec(dbs.central(), QStringLiteral("insert into ibptvigente (datavigencia) values ('2024-01-20')"));
    ProgramFolder program(dbs);

    QProcess process;
    QElapsedTimer clock;
    clock.start();
    program.start(process);
    // The 30 s wait is only an upper bound. The roughly one second in the test name is printed,
    // not asserted.
    ASSERT_TRUE(process.waitForFinished(30000));
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    std::cout << "nothing due: the process ended after " << ms << " ms\n";
    const QString log = program.log();
    EXPECT_TRUE(log.contains(QStringLiteral("start"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("end, exit code 0"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("import window"))) << log.toStdString();
}

// The first copy holds its import window while its download waits on a
// server that never answers; a second copy from the same path ends at once.
TEST(Program, ASecondCopyFromTheSamePathEndsWithExitCodeZeroWhileTheFirstHoldsItsWindow)
{
    REQUIRE_TEST_DB();
    // The port must match the download address built into the program. The QTcpServer accepts
    // connections but never replies, so the first copy's fetch stays pending.
    const QUrl download(QStringLiteral("http://127.0.0.1:18080/"));
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost, quint16(download.port())))
        GTEST_SKIP() << "port " << download.port() << " of the built-in download address is in use";

    ScratchDatabases dbs;
    dbs.exec(dbs.local(), QStringLiteral("insert into configuracao values (1, 'Loja', 'RJ', 1)"));
    ProgramFolder program(dbs);

    QProcess first;
    program.start(first);
    // Waiting for this log line makes sure the first copy is inside its download, with its window
    // held, before the second copy starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.log().contains(QStringLiteral("7 fetch table file")); }, 30000))
        << program.log().toStdString();

    QProcess second;
    program.start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The first copy still running shows that the second copy's exit left it alone.
    EXPECT_EQ(first.state(), QProcess::Running);

    // Without the kill the first copy would keep waiting on the silent server after the test ends.
    first.kill();
    first.waitForFinished(10000);
}
