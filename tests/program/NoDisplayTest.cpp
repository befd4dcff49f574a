// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/program/ProgramFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Exit code of a start that found an import due and had no display (README).
constexpr int kExitNoDisplay = 3;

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

        ProgramFolder folder(dbs);
        ASSERT_TRUE(folder.ready());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!c.display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), c.display);
        QProcess process;
        folder.start(process, env);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString log = folder.log();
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
        EXPECT_FALSE(folder.hasTableFolder());
    }
}
