// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_module/DM.h"
#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"
#include "platform/core/MessageBoxFlags.h"
#include "platform/core/RunLog.h"
#include "platform/shell/TaskbarEntry.h"
#include "platform/shell/TrayIconEx.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ScratchDatabases.h"
#include "tests/support/TestPorts.h"
#include "update_check/FrmSairBackup.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One program folder with its Admin.ini, an application object whose dialogs
// are recorded, and the data module under test.
class DataModuleTest : public ::testing::Test
{
protected:
    // Each test gets fresh scratch databases; the title set here is the caption checked later on
    // every error dialog.
    void SetUp() override
    {
        REQUIRE_TEST_DB();
        dbs = std::make_unique<ScratchDatabases>();
        app.setTitle(QStringLiteral("Atualização de Ibpt"));
    }

    QByteArray sections(int centralPort, const QString& centralDb, const QString& localDb,
                        int localPort = ScratchDatabases::port()) const
    {
        return QStringLiteral("[GERENCIA]\r\nPORTA=%1\r\nSERVIDOR=127.0.0.1\r\nBANCO=%2\r\n"
                              "[LOCAL]\r\nPORTA=%3\r\nSERVIDOR=127.0.0.1\r\nBANCO=%4\r\n")
            .arg(centralPort)
            .arg(centralDb)
            .arg(localPort)
            .arg(localDb)
            .toUtf8();
    }

    // Always uses the spelling Admin.ini in the program folder; opening WriteOnly truncates, so
    // each call replaces the previous content.
    void writeIni(const QByteArray& content)
    {
        QFile f(folder.filePath(QStringLiteral("Admin.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The data module connects in DataModuleCreate, not in its constructor, so dialogs and
    // connections are checked only after create returns.
    std::unique_ptr<TDM> create(const BuiltInValues& builtIn = BuiltInValues::compiled())
    {
        auto dm = std::make_unique<TDM>(app, builtIn, folder.path());
        dm->DataModuleCreate();
        return dm;
    }

    std::unique_ptr<ScratchDatabases> dbs;
    QTemporaryDir folder;
    DialogRecorder dialogs;
    // Declared after dialogs, so the recorder it refers to is constructed before it and destroyed
    // after it.
    Application app{dialogs};
};

} // namespace

TEST_F(DataModuleTest, OpensBothConnectionsAndReadsTheLowestConfigurationRow)
{
    // Two rows with controle 7 and 3; the table must give the lowest, 3, not the one inserted
    // first.
    dbs->exec(dbs->local(),
              QStringLiteral("insert into configuracao values (7,'Filial B','SP',2), (3,'Loja Ça','RJ',1234)"));
    writeIni(sections(ScratchDatabases::port(), dbs->central(), dbs->local()));
    auto dm = create();

    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_TRUE(dm->MyGerenciamento.connected());
    EXPECT_TRUE(dm->MyLocal.connected());
    ASSERT_TRUE(dm->tbconfiguracao.isOpen());
    EXPECT_EQ(dm->tbconfiguracao.controle(), 3);
    EXPECT_EQ(dm->tbconfiguracao.nome(), QStringLiteral("Loja Ça"));
    EXPECT_EQ(dm->tbconfiguracao.estado(), QStringLiteral("RJ"));
    EXPECT_EQ(dm->tbconfiguracao.codigoqor(), 1234.0);

    // The main window that follows the data module: hidden, caption ending in the store's name.
    TaskbarEntry taskbar(app.title());
    TrayIconEx tray(taskbar);
    TfrmSairBackup window(dm->tbconfiguracao, tray);
    EXPECT_FALSE(window.isVisible());
    // The caption ends with the configuration name read from the store database.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Atualizado 11-12-2023 / 19:30  - Nome do Usuario :  - Loja Ça"));
}

TEST_F(DataModuleTest, AnEmptyConfigurationTableGivesEmptyFieldsWithoutError)
{
    // No rows are inserted, so the table opens without a row and its getters give empty text and
    // 0.
    writeIni(sections(ScratchDatabases::port(), dbs->central(), dbs->local()));
    auto dm = create();
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_TRUE(dm->tbconfiguracao.isOpen());
    EXPECT_FALSE(dm->tbconfiguracao.hasRow());
    EXPECT_EQ(dm->tbconfiguracao.nome(), QString());
    EXPECT_EQ(dm->tbconfiguracao.estado(), QString());
    EXPECT_EQ(dm->tbconfiguracao.codigoqor(), 0.0);
    // An empty name still gives the fixed caption text, which then ends with the separator.
    EXPECT_EQ(TfrmSairBackup::captionFor(dm->tbconfiguracao.nome()),
              QStringLiteral("Atualizado 11-12-2023 / 19:30  - Nome do Usuario :  - "));
}

// Both connections take their Admin.ini settings whatever happens to the
// other; each failure shows one error dialog with the client's text first and
// a line naming the connection, and the steps after it still run (the store
// configuration only when the store's server answered).
TEST_F(DataModuleTest, AFailingStepShowsWhichConnectionAndTheOtherStepsStillRun)
{
    // Every error dialog is an OK box with the error icon.
    const unsigned errorFlags = MessageBoxFlags::Ok | MessageBoxFlags::IconError;
    const int port = ScratchDatabases::port();
    // A port with nothing listening, so a connection to it is refused.
    const int closed = TestPorts::unused();
    const QString centralLine =
        QStringLiteral("Conexão gerência: servidor 127.0.0.1, porta %1, banco %2.").arg(port).arg(dbs->central());
    BuiltInValues wrongCentralPassword = BuiltInValues::compiled();
    wrongCentralPassword.centralDbPassword = QStringLiteral("not-the-password");

    struct Case
    {
        const char* name;
        QByteArray ini;
        BuiltInValues builtIn;
        QStringList clientTexts; // how each dialog begins, as it always has
        QStringList contextLines;
        // storeRead expects tbconfiguracao to be open only when the local connection succeeded.
        bool centralOpen, localOpen, storeRead;
    };
    // The first two cases fail only the central side, so the store side still connects and reads;
    // when both refuse there are two dialogs with the central one first; a missing store database
    // fails the local side and nothing is read.
    const Case cases[] = {
        {"central server refuses the connection",
         sections(closed, dbs->central(), dbs->local()),
         BuiltInValues::compiled(),
         {QStringLiteral("Can't connect to server on '127.0.0.1' (")},
         {QStringLiteral("Conexão gerência: servidor 127.0.0.1, porta %1, banco %2.").arg(closed).arg(dbs->central())},
         false,
         true,
         true},
        {"wrong central password",
         sections(port, dbs->central(), dbs->local()),
         wrongCentralPassword,
         {QStringLiteral("Access denied for user 'ruroduzavadizev'@'127.0.0.1' (using password: YES)")},
         {centralLine},
         false,
         true,
         true},
        {"both servers refuse",
         sections(closed, dbs->central(), dbs->local(), closed),
         BuiltInValues::compiled(),
         {QStringLiteral("Can't connect to server on '127.0.0.1' ("),
          QStringLiteral("Can't connect to server on '127.0.0.1' (")},
         {QStringLiteral("Conexão gerência: servidor 127.0.0.1, porta %1, banco %2.").arg(closed).arg(dbs->central()),
          QStringLiteral("Conexão local: servidor 127.0.0.1, porta %1, banco %2.").arg(closed).arg(dbs->local())},
         false,
         false,
         false},
        {"store database missing",
         sections(port, dbs->central(), QStringLiteral("no_such_store")),
         BuiltInValues::compiled(),
         {QStringLiteral("Unknown database 'no_such_store'")},
         {QStringLiteral("Conexão local: servidor 127.0.0.1, porta %1, banco no_such_store.").arg(port)},
         true,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder outlives each iteration, so it is cleared; each iteration also rewrites
        // Admin.ini and creates a new data module.
        dialogs.boxes.clear();
        writeIni(c.ini);
        auto dm = create(c.builtIn);
        ASSERT_EQ(dialogs.boxes.size(), c.clientTexts.size());
        for (qsizetype i = 0; i < c.clientTexts.size(); ++i) {
            // A dialog text is split on CRLF: the client's message comes first, followed by
            // exactly one line naming the connection.
            const QStringList lines = dialogs.boxes[i].text.split(QStringLiteral("\r\n"));
            // The refused-connection message goes on after the parenthesis, so only its start is
            // compared.
            EXPECT_TRUE(lines[0].startsWith(c.clientTexts[i])) << dialogs.boxes[i];
            EXPECT_EQ(lines.mid(1), QStringList{c.contextLines[i]}) << dialogs.boxes[i];
            EXPECT_EQ(dialogs.boxes[i].caption, QStringLiteral("Atualização de Ibpt"));
            EXPECT_EQ(dialogs.boxes[i].flags, errorFlags);
        }
        EXPECT_EQ(dm->MyGerenciamento.connected(), c.centralOpen);
        EXPECT_EQ(dm->MyLocal.connected(), c.localOpen);
        EXPECT_EQ(dm->tbconfiguracao.isOpen(), c.storeRead);
        // Whatever failed, both connections point where Admin.ini says.
        EXPECT_EQ(dm->MyLocal.host(), QStringLiteral("127.0.0.1"));
        // Port and database names are checked as set even where the connection failed.
        EXPECT_NE(dm->MyLocal.port(), 0);
        EXPECT_NE(dm->MyLocal.databaseName(), QString());
        EXPECT_NE(dm->MyGerenciamento.databaseName(), QString());
    }
}

TEST_F(DataModuleTest, AMissingConfigurationTableLeavesBothConnectionsOpen)
{
    // Dropping the table makes the configuration read fail after both connections succeeded.
    dbs->exec(dbs->local(), QStringLiteral("drop table configuracao"));
    writeIni(sections(ScratchDatabases::port(), dbs->central(), dbs->local()));
    auto dm = create();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("configuracao' doesn't exist"))) << dialogs.boxes[0];
    // The single dialog ends with the local connection line, which names the store database.
    EXPECT_TRUE(dialogs.boxes[0].text.endsWith(QStringLiteral("banco %1.").arg(dbs->local()))) << dialogs.boxes[0];
    EXPECT_TRUE(dm->MyGerenciamento.connected());
    EXPECT_TRUE(dm->MyLocal.connected());
    EXPECT_FALSE(dm->tbconfiguracao.isOpen());
    EXPECT_EQ(dm->tbconfiguracao.nome(), QString());
}

// Without Admin.ini every key takes its default; the first dialog says the
// file was not found and where it was looked for, the log says the same.
TEST_F(DataModuleTest, WithoutAdminIniTheFirstDialogSaysWhereItWasLookedFor)
{
    // The log lives in the program folder; setLog(nullptr) at the end detaches it before log is
    // destroyed.
    RunLog log(folder.filePath(QStringLiteral("AtualizaIbpt.log")));
    app.setLog(&log);
    // No writeIni here, so there is no Admin.ini in the folder.
    auto dm = create();
    const QString path = folder.filePath(QStringLiteral("Admin.ini"));
    // Two dialogs, one for each connection, both refused at the defaults.
    ASSERT_EQ(dialogs.boxes.size(), 2);
    const QString clientText = dialogs.boxes[0].text.section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_TRUE(clientText.startsWith(QStringLiteral("Can't connect to server on '127.0.0.1' ("))) << dialogs.boxes[0];
    // Without the file both connections use port 3306 and no database, shown as "(nenhum)"; only
    // the first dialog adds a line with the full path that was searched.
    EXPECT_EQ(dialogs.boxes[0].text, clientText + QStringLiteral("\r\n"
                                                                 "Conexão gerência: servidor 127.0.0.1, porta 3306, "
                                                                 "banco (nenhum).\r\n"
                                                                 "Admin.ini não encontrado: %1.")
                                                      .arg(path));
    EXPECT_EQ(dialogs.boxes[1].text,
              clientText + QStringLiteral("\r\nConexão local: servidor 127.0.0.1, porta 3306, banco (nenhum)."));
    QFile file(log.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // The log writes the dialog's lines joined by " | " after an "error: " prefix.
    EXPECT_TRUE(written.contains(QStringLiteral("error: %1 | "
                                                "Conexão gerência: servidor 127.0.0.1, porta 3306, banco (nenhum). | "
                                                "Admin.ini não encontrado: %2.")
                                     .arg(clientText, path)))
        << written.toStdString();
    app.setLog(nullptr);
}

TEST_F(DataModuleTest, WithoutAGerenciaSectionTheCentralConnectionGoesToTheLocalDefaultPort)
{
    // Only a LOCAL section holding a database name.
    writeIni(QByteArray("[LOCAL]\r\nBANCO=x\r\n"));
    auto dm = create();
    EXPECT_EQ(dm->MyGerenciamento.host(), QString());
    EXPECT_EQ(dm->MyGerenciamento.port(), 0);
    EXPECT_EQ(dm->MyGerenciamento.databaseName(), QString());
    EXPECT_EQ(dm->MyGerenciamento.user(), QStringLiteral("ruroduzavadizev"));
    // Nothing listens on 3306 here (the test server has a port of its own).
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_TRUE(dialogs.boxes[0].text.endsWith(
        QStringLiteral("Conexão gerência: servidor 127.0.0.1, porta 3306, banco (nenhum).")))
        << dialogs.boxes[0];
}

// The store configuration only reads: read again after the server killed the
// store session, it is read on a new connection without an error.
TEST_F(DataModuleTest, TheStoreConfigurationIsReadAgainOverADroppedSession)
{
    dbs->exec(dbs->local(), QStringLiteral("insert into configuracao values (1, 'Loja Norte', 'RJ', 5)"));
    writeIni(sections(ScratchDatabases::port(), dbs->central(), dbs->local()));
    auto dm = create();
    ASSERT_TRUE(dialogs.boxes.isEmpty());
    // Asks the server for this session's id so that another connection can kill it.
    QSqlQuery id = dm->MyLocal.exec(QStringLiteral("select connection_id()"));
    ASSERT_TRUE(id.next());
    // Kills the store session from a separate connection opened without a default database.
    dbs->exec(QString(), QStringLiteral("KILL CONNECTION %1").arg(id.value(0).toLongLong()));

    // Reopening after the kill must read the row again over a new connection.
    dm->tbconfiguracao.open();
    EXPECT_TRUE(dm->tbconfiguracao.isOpen());
    EXPECT_EQ(dm->tbconfiguracao.nome(), QStringLiteral("Loja Norte"));
}
