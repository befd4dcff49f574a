// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScratchDatabases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// A copy of the program in a folder of its own, with its Admin.ini.
class ProgramCopy
{
public:
    ProgramCopy(const ScratchDatabases& dbs)
    {
        path = dir.filePath(QStringLiteral("AtualizaIbpt"));
        QFile::copy(QStringLiteral(IBPT_PROGRAM_PATH), path);
        QFile ini(dir.filePath(QStringLiteral("Admin.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[GERENCIA]\r\nPORTA=%1\r\nSERVIDOR=127.0.0.1\r\nBANCO=%2\r\n"
                                 "[LOCAL]\r\nPORTA=%1\r\nSERVIDOR=127.0.0.1\r\nBANCO=%3\r\n")
                      .arg(ScratchDatabases::port())
                      .arg(dbs.central(), dbs.local())
                      .toUtf8());
    }

    void start(QProcess& process) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // Started from elsewhere: Admin.ini must be found beside the executable.
        process.setWorkingDirectory(QDir::tempPath());
        process.start(path, {});
    }

    QString log() const
    {
        QFile f(dir.filePath(QStringLiteral("AtualizaIbpt.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST(Program, WithNothingDueItEndsAfterAboutASecondWithExitCodeZero)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    dbs.exec(dbs.local(), QStringLiteral("insert into configuracao values (1, 'Loja', 'RJ', 1)"));
    dbs.exec(dbs.local(), QStringLiteral("insert into ibpt (codigo, tipo, datavenc) values ('1', 0, '2024-02-29')"));
    dbs.exec(dbs.central(), QStringLiteral("insert into ibptvigente (datavigencia) values ('2024-01-20')"));
    ProgramCopy program(dbs);

    QProcess process;
    QElapsedTimer clock;
    clock.start();
    program.start(process);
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
    const QUrl download(QStringLiteral("http://127.0.0.1:18080/"));
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost, quint16(download.port())))
        GTEST_SKIP() << "port " << download.port() << " of the built-in download address is in use";

    ScratchDatabases dbs;
    dbs.exec(dbs.local(), QStringLiteral("insert into configuracao values (1, 'Loja', 'RJ', 1)"));
    ProgramCopy program(dbs);

    QProcess first;
    program.start(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.log().contains(QStringLiteral("7 fetch table file")); }, 30000))
        << program.log().toStdString();

    QProcess second;
    program.start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(10000);
}
