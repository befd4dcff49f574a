// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScratchDatabases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exit code of a start that found an import due and had no display (README).
constexpr int kExitNoDisplay = 3;

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Started without a display (before the desktop is ready, from a remote
// shell): the check still runs; nothing due ends as usual, an import due ends
// with a line on standard error and in the log, having changed nothing.
TEST(ProgramWithoutDisplay, TheCheckRunsAndADueImportEndsWithItsOwnExitCode)
{
    REQUIRE_TEST_DB();
    struct Case
    {
        const char* name;
        QString display; // empty: none at all
        bool importDue;
        int exitCode;
    };
    const Case cases[] = {
        {"no display, nothing due", QString(), false, 0},
        {"no display, import due", QString(), true, kExitNoDisplay},
        {"a display that does not answer, import due", QStringLiteral(":77"), true, kExitNoDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabases dbs;
        dbs.exec(dbs.local(), QStringLiteral("insert into configuracao values (1, 'Loja', 'RJ', 1)"));
        dbs.exec(dbs.local(),
                 QStringLiteral("insert into ibpt (codigo, tipo, datavenc) values ('1', 0, '2024-02-29')"));
        if (!c.importDue)
            dbs.exec(dbs.central(), QStringLiteral("insert into ibptvigente (datavigencia) values ('2024-01-20')"));

        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("AtualizaIbpt"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(IBPT_PROGRAM_PATH), program));
        QFile ini(dir.filePath(QStringLiteral("Admin.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[GERENCIA]\r\nPORTA=%1\r\nSERVIDOR=127.0.0.1\r\nBANCO=%2\r\n"
                                 "[LOCAL]\r\nPORTA=%1\r\nSERVIDOR=127.0.0.1\r\nBANCO=%3\r\n")
                      .arg(ScratchDatabases::port())
                      .arg(dbs.central(), dbs.local())
                      .toUtf8());
        ini.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!c.display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), c.display);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::tempPath());
        process.start(program, {});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString log = readAll(dir.filePath(QStringLiteral("AtualizaIbpt.log")));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());

        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode) << errors.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("end, exit code %1").arg(c.exitCode))) << log.toStdString();
        const QString noDisplay = QStringLiteral("Importação da tabela ibpt pendente, mas não há tela");
        EXPECT_EQ(errors.contains(noDisplay), c.importDue) << errors.toStdString();
        EXPECT_EQ(log.contains(noDisplay), c.importDue) << log.toStdString();
        // Nothing changed: the old table, no log row, no table folder.
        EXPECT_EQ(dbs.scalar(dbs.local(), QStringLiteral("select count(*) from ibpt")).toInt(), 1);
        EXPECT_EQ(dbs.scalar(dbs.central(), QStringLiteral("select count(*) from ibptatualizado")).toInt(), 0);
        EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("ibpt"))).exists());
    }
}
