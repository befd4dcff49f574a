// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportLock.h"
#include "tests/local_table/LocalTableTestSupport.h"

#include <gtest/gtest.h>

using namespace LocalTableTest;

using Result = StoreImportLock::Result;

// Two copies of the program on one store database: the second finds the
// first's lock, waits for its whole (here short) wait and reports it busy; it
// gets the lock once the first releases it or its connection ends.
TEST(ImportLock, OneImportPerStoreDatabaseAcrossConnections)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    ScratchDatabases otherStore;
    auto firstConnection = localConnection(dbs);
    auto secondConnection = localConnection(dbs);
    auto otherConnection = localConnection(otherStore);
    ImportLock first(*firstConnection, 1);
    ImportLock second(*secondConnection, 1);
    ImportLock other(*otherConnection, 1);

    EXPECT_EQ(first.acquire(), Result::Taken);
    EXPECT_EQ(first.name(), QStringLiteral("AtualizaIbpt:") + dbs.local());
    EXPECT_EQ(second.acquire(), Result::Busy);
    EXPECT_EQ(second.database(), dbs.local());
    EXPECT_EQ(other.acquire(), Result::Taken); // another store database is not held up

    first.release();
    EXPECT_EQ(second.acquire(), Result::Taken);
    second.release();

    EXPECT_EQ(first.acquire(), Result::Taken);
    EXPECT_TRUE(first.held());
    firstConnection->close();   // a killed copy: the server lets go with the session
    EXPECT_FALSE(first.held()); // asked on a new session, which does not hold it
    EXPECT_EQ(second.acquire(), Result::Taken);
}

TEST(ImportLock, TheNameIsTheDatabaseWithoutCaseAndFitsTheServersLimit)
{
    EXPECT_EQ(ImportLock::nameFor(QStringLiteral("Loja_Centro")), QStringLiteral("AtualizaIbpt:loja_centro"));
    const QString longName = ImportLock::nameFor(QString(64, u'b'));
    EXPECT_EQ(longName.size(), 53);
    EXPECT_NE(longName, ImportLock::nameFor(QString(63, u'b')));
    EXPECT_EQ(longName, ImportLock::nameFor(QString(64, u'B')));
}
