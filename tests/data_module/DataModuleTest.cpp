// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_module/DM.h"
#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"
#include "platform/core/MessageBoxFlags.h"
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
    void SetUp() override
    {
        REQUIRE_TEST_DB();
        dbs = std::make_unique<ScratchDatabases>();
        app.setTitle(QStringLiteral("Atualização de Ibpt"));
    }

    QByteArray sections(int centralPort, const QString& centralDb, const QString& localDb) const
    {
        return QStringLiteral("[GERENCIA]\r\nPORTA=%1\r\nSERVIDOR=127.0.0.1\r\nBANCO=%2\r\n"
                              "[LOCAL]\r\nPORTA=%3\r\nSERVIDOR=127.0.0.1\r\nBANCO=%4\r\n")
            .arg(centralPort)
            .arg(centralDb)
            .arg(ScratchDatabases::port())
            .arg(localDb)
            .toUtf8();
    }

    void writeIni(const QByteArray& content)
    {
        QFile f(folder.filePath(QStringLiteral("Admin.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    std::unique_ptr<TDM> create(const BuiltInValues& builtIn = BuiltInValues::compiled())
    {
        auto dm = std::make_unique<TDM>(app, builtIn, folder.path());
        dm->DataModuleCreate();
        return dm;
    }

    std::unique_ptr<ScratchDatabases> dbs;
    QTemporaryDir folder;
    DialogRecorder dialogs;
    Application app{dialogs};
};

} // namespace

TEST_F(DataModuleTest, OpensBothConnectionsAndReadsTheLowestConfigurationRow)
{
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
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Atualizado 11-12-2023 / 19:30  - Nome do Usuario :  - Loja Ça"));
}

TEST_F(DataModuleTest, AnEmptyConfigurationTableGivesEmptyFieldsWithoutError)
{
    writeIni(sections(ScratchDatabases::port(), dbs->central(), dbs->local()));
    auto dm = create();
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_TRUE(dm->tbconfiguracao.isOpen());
    EXPECT_FALSE(dm->tbconfiguracao.hasRow());
    EXPECT_EQ(dm->tbconfiguracao.nome(), QString());
    EXPECT_EQ(dm->tbconfiguracao.estado(), QString());
    EXPECT_EQ(dm->tbconfiguracao.codigoqor(), 0.0);
    EXPECT_EQ(TfrmSairBackup::captionFor(dm->tbconfiguracao.nome()),
              QStringLiteral("Atualizado 11-12-2023 / 19:30  - Nome do Usuario :  - "));
}

// Each failing step shows one error dialog with the client's message and
// leaves the module in the state that step reached.
TEST_F(DataModuleTest, AFailingStepEndsTheHandlerAndLeavesItsState)
{
    const unsigned errorFlags = MessageBoxFlags::Ok | MessageBoxFlags::IconError;

    {
        SCOPED_TRACE("central server refuses the connection");
        writeIni(sections(TestPorts::unused(), dbs->central(), dbs->local()));
        auto dm = create();
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Can't connect"))) << dialogs.boxes[0];
        EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("Atualização de Ibpt"));
        EXPECT_EQ(dialogs.boxes[0].flags, errorFlags);
        EXPECT_FALSE(dm->MyGerenciamento.connected());
        EXPECT_EQ(dm->MyGerenciamento.databaseName(), dbs->central());
        EXPECT_FALSE(dm->MyLocal.connected());
        EXPECT_EQ(dm->MyLocal.host(), QString());
        EXPECT_EQ(dm->MyLocal.port(), 0);
        EXPECT_EQ(dm->MyLocal.databaseName(), QString());
        EXPECT_FALSE(dm->tbconfiguracao.isOpen());
        dialogs.boxes.clear();
    }
    {
        SCOPED_TRACE("wrong central password");
        writeIni(sections(ScratchDatabases::port(), dbs->central(), dbs->local()));
        BuiltInValues wrong = BuiltInValues::compiled();
        wrong.centralDbPassword = QStringLiteral("not-the-password");
        auto dm = create(wrong);
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Access denied for user 'ruroduzavadizev'")))
            << dialogs.boxes[0];
        EXPECT_FALSE(dm->MyLocal.connected());
        dialogs.boxes.clear();
    }
    {
        SCOPED_TRACE("local database missing");
        writeIni(sections(ScratchDatabases::port(), dbs->central(), QStringLiteral("no_such_store")));
        auto dm = create();
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Unknown database 'no_such_store'")) << dialogs.boxes[0];
        EXPECT_TRUE(dm->MyGerenciamento.connected());
        EXPECT_FALSE(dm->MyLocal.connected());
        EXPECT_EQ(dm->MyLocal.databaseName(), QStringLiteral("no_such_store"));
        EXPECT_FALSE(dm->tbconfiguracao.isOpen());
        dialogs.boxes.clear();
    }
    {
        SCOPED_TRACE("configuracao missing");
        dbs->exec(dbs->local(), QStringLiteral("drop table configuracao"));
        writeIni(sections(ScratchDatabases::port(), dbs->central(), dbs->local()));
        auto dm = create();
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("configuracao' doesn't exist"))) << dialogs.boxes[0];
        EXPECT_TRUE(dm->MyGerenciamento.connected());
        EXPECT_TRUE(dm->MyLocal.connected());
        EXPECT_FALSE(dm->tbconfiguracao.isOpen());
        EXPECT_EQ(dm->tbconfiguracao.nome(), QString());
    }
}

TEST_F(DataModuleTest, WithoutAGerenciaSectionTheCentralConnectionGoesToTheLocalDefaultPort)
{
    writeIni(QByteArray("[LOCAL]\r\nBANCO=x\r\n"));
    auto dm = create();
    EXPECT_EQ(dm->MyGerenciamento.host(), QString());
    EXPECT_EQ(dm->MyGerenciamento.port(), 0);
    EXPECT_EQ(dm->MyGerenciamento.databaseName(), QString());
    EXPECT_EQ(dm->MyGerenciamento.user(), QStringLiteral("ruroduzavadizev"));
    // Nothing listens on 3306 here (the test server has a port of its own).
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("127.0.0.1"))) << dialogs.boxes[0];
}
