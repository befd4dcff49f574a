// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/MyConnection.h"
#include "platform/core/BuiltInValues.h"
#include "platform/core/Exception.h"
#include "tests/support/ScratchDatabases.h"
#include "tests/support/TestPorts.h"

#include <QTcpServer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<MyConnection> localConnection(const QString& database, const QString& password)
{
    auto c = std::make_unique<MyConnection>(BuiltInValues::compiled().localDbUser, password);
    c->setHost(QStringLiteral("127.0.0.1"));
    c->setPort(ScratchDatabases::port());
    c->setDatabase(database);
    return c;
}

} // namespace

TEST(MyConnection, AQueryOnAClosedConnectionOpensIt)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    auto c = localConnection(dbs.local(), BuiltInValues::compiled().localDbPassword);
    EXPECT_FALSE(c->connected());
    QSqlQuery q = c->exec(QStringLiteral("select count(*) from configuracao"));
    EXPECT_TRUE(c->connected());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    c->setConnected(false);
    EXPECT_FALSE(c->connected());
}

TEST(MyConnection, FailuresCarryTheClientsOwnMessage)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    struct Case
    {
        const char* name;
        int port;
        QString password;
        QString database;
        QString expectedPart;
    };
    const Case cases[] = {
        {"closed port", TestPorts::unused(), BuiltInValues::compiled().localDbPassword, dbs.local(),
         QStringLiteral("Can't connect")},
        {"wrong password", ScratchDatabases::port(), QStringLiteral("wrong"), dbs.local(),
         QStringLiteral("Access denied for user 'root'")},
        {"unknown database", ScratchDatabases::port(), BuiltInValues::compiled().localDbPassword,
         QStringLiteral("no_such_db"), QStringLiteral("Unknown database 'no_such_db'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = localConnection(c.database, c.password);
        conn->setPort(c.port);
        try {
            conn->open();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.expectedPart)) << e.message().toStdString();
        }
        EXPECT_FALSE(conn->connected());
    }
}

// A rogue or impersonated server must not be able to read the store's files.
TEST(MyConnection, RefusesServerRequestsToReadLocalFiles)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    dbs.exec(dbs.local(), QStringLiteral("create table t (line text)"));
    QTemporaryFile secret;
    ASSERT_TRUE(secret.open());
    secret.write("secret line\n");
    secret.flush();

    auto c = localConnection(dbs.local(), BuiltInValues::compiled().localDbPassword);
    EXPECT_THROW(c->exec(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t").arg(secret.fileName())),
                 EDatabaseError);
    EXPECT_EQ(dbs.scalar(dbs.local(), QStringLiteral("select count(*) from t")).toInt(), 0);
}
