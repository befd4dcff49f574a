// SPDX-License-Identifier: GPL-3.0-or-later
// The store configuration that could not be read when the program started,
// against the real store server.
#include "tests/import_run/ImportRunFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class UnreadableConfigurationTest : public ImportRunFixture
{
protected:
    // The program starts while `configuracao` is missing (the data module
    // shows its error); the run comes later.
    void startWithoutConfiguration()
    {
        serveTable(tableFile(3));
        dbs->exec(dbs->local(), QStringLiteral("RENAME TABLE configuracao TO configuracao_fora"));
        createSession();
        ASSERT_EQ(dialogs.boxes.size(), 1);
        dialogs.boxes.clear();
    }
};

} // namespace

TEST_F(UnreadableConfigurationTest, ReadableAgainByTheRunItImports)
{
    startWithoutConfiguration();
    dbs->exec(dbs->local(), QStringLiteral("RENAME TABLE configuracao_fora TO configuracao"));
    EXPECT_EQ(runImport(), 0);
    EXPECT_EQ(ibptRows(), 3);
    ASSERT_EQ(logRows().size(), 1);
    EXPECT_EQ(logRows()[0][1].toString(), QString::fromUtf8(kStoreName));
}

TEST_F(UnreadableConfigurationTest, StillUnreadableItEndsNamingTheTableBeforeAnythingIsWritten)
{
    startWithoutConfiguration();
    EXPECT_EQ(runImport(), 1);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("A tabela configuracao da loja não pôde ser lida: Table "
                                                    "'%1.configuracao' doesn't exist.\r\n"
                                                    "Conexão local: servidor 127.0.0.1, porta %2, banco %1.")
                                         .arg(dbs->local())
                                         .arg(ScratchDatabases::port()));
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(ibptCodes(), (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD2")}));
    EXPECT_FALSE(QDir(programFolder.filePath(QStringLiteral("ibpt"))).exists());
}
