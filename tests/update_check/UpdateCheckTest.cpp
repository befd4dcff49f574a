// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_check/UpdateCheck.h"
#include "data_module/StoreConfiguration.h"
#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"
#include "platform/db/MyConnection.h"
#include "platform/shell/TaskbarEntry.h"
#include "platform/shell/TrayIconEx.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ScratchDatabases.h"
#include "tests/support/TestPorts.h"

#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The update check against real central and local databases, with an import
// window that only counts how often it was shown.
class UpdateCheckTest : public ::testing::Test
{
protected:
    // Both connections use the built-in credentials on the scratch server's port, each on its own
    // database. The store configuration reads through the local connection.
    void SetUp() override
    {
        REQUIRE_TEST_DB();
        dbs = std::make_unique<ScratchDatabases>();
        const BuiltInValues built = BuiltInValues::compiled();
        central = std::make_unique<MyConnection>(built.centralDbUser, built.centralDbPassword);
        local = std::make_unique<MyConnection>(built.localDbUser, built.localDbPassword);
        for (auto* c : {central.get(), local.get()})
            c->setPort(ScratchDatabases::port());
        central->setDatabase(dbs->central());
        local->setDatabase(dbs->local());
        app.setTitle(QStringLiteral("Atualização de Ibpt"));
        store = std::make_unique<StoreConfiguration>(*local);
        // The import window here counts its showings and checks that the timer was stopped before
        // it ran. It returns the exit code the test chose.
        check = std::make_unique<UpdateCheck>(app, *central, *local, *store, tray, [this] {
            ++windowsShown;
            EXPECT_FALSE(check->tmr1.isActive()) << "no tick may come while the import runs";
            return windowExitCode;
        });
    }

    void localExpiries(const QStringList& dates)
    {
        for (const QString& d : dates)
            dbs->exec(dbs->local(),
                      QStringLiteral("insert into ibpt (codigo, tipo, datavenc) values ('1', 0, %1)").arg(d));
    }
    void centralVersions(const QStringList& dates)
    {
        for (const QString& d : dates)
            dbs->exec(dbs->central(), QStringLiteral("insert into ibptvigente (datavigencia) values (%1)").arg(d));
    }

    std::unique_ptr<ScratchDatabases> dbs;
    std::unique_ptr<MyConnection> central;
    std::unique_ptr<MyConnection> local;
    std::unique_ptr<StoreConfiguration> store;
    DialogRecorder dialogs;
    Application app{dialogs};
    TaskbarEntry taskbar{QStringLiteral("Atualização de Ibpt")};
    TrayIconEx tray{taskbar};
    std::unique_ptr<UpdateCheck> check;
    int windowsShown = 0;
    int windowExitCode = 0;
};

} // namespace

TEST_F(UpdateCheckTest, DecidesFromTheEarliestLocalExpiryAgainstCentralVersions)
{
    struct Case
    {
        const char* name;
        QStringList local;
        QStringList central;
        bool due;
    };
    // Trace of the first case: the earliest local expiry is 2024-02-29, and central 2024-01-20 is
    // on or before it, so a row is found and no import is due. With an empty local table, or a
    // NULL sorted first in ascending order, the date stays at the epoch, no central version is
    // that old, and an import is due.
    const Case cases[] = {
        {"a version valid before the local expiry", {"'2024-02-29'", "'2024-03-31'"}, {"'2024-01-20'"}, false},
        {"a version valid on the local expiry day", {"'2024-02-29'"}, {"'2024-02-29'"}, false},
        {"only versions after the local expiry", {"'2024-02-29'"}, {"'2024-03-01'", "'2025-01-01'"}, true},
        {"the earliest local expiry decides", {"'2024-05-31'", "'2024-01-31'"}, {"'2024-03-01'"}, true},
        {"empty local table", {}, {"'2024-03-01'"}, true},
        {"an undated local row among dated ones", {"'2024-05-31'", "NULL"}, {"'2024-03-01'"}, true},
        {"empty central table", {"'2024-05-31'"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied so each case sees only its own rows.
        dbs->exec(dbs->local(), QStringLiteral("delete from ibpt"));
        dbs->exec(dbs->central(), QStringLiteral("delete from ibptvigente"));
        localExpiries(c.local);
        centralVersions(c.central);
        EXPECT_EQ(check->importDue(), c.due);
    }
}

TEST_F(UpdateCheckTest, NothingDueEndsTheProgramOnTheFirstTickWithoutAWindow)
{
    localExpiries({"'2024-02-29'"});
    centralVersions({"'2024-01-20'"});
    check->tmr1.start();
    // The first tick comes after one second. qWaitFor processes events until termination is
    // requested or five seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.terminateRequested(); }, 5000));
    EXPECT_EQ(windowsShown, 0);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_TRUE(check->completed());
    // The check ends by hiding the form again, so the taskbar entry is gone.
    EXPECT_FALSE(taskbar.isVisible());
}

TEST_F(UpdateCheckTest, ADueImportShowsTheWindowOnceAndEndsWithItsExitCode)
{
    windowExitCode = 1;
    check->tmr1.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.terminateRequested(); }, 5000));
    EXPECT_EQ(windowsShown, 1);
    EXPECT_EQ(app.exitCode(), 1);
    // Waiting past another tick shows that a completed check does not restart the timer, so no
    // second import happens.
    QTest::qWait(1500);
    EXPECT_EQ(windowsShown, 1);
}

// A failing check shows one dialog at a time: the timer is held while the
// dialog is open and the next attempt comes after it was closed.
TEST_F(UpdateCheckTest, FailedChecksRetryOneDialogAtATimeUntilTheServerAnswers)
{
    const int goodPort = ScratchDatabases::port();
    // Nothing listens on this port, so the local connection fails and each tick shows a "Can't
    // connect" dialog.
    local->setPort(TestPorts::unused());

    // This runs while each dialog is open, and the timer must be stopped then. At the second
    // dialog the good port comes back, so the tick after it closes succeeds. The local table is
    // empty, so the import runs once.
    dialogs.whileOpen = [&](const DialogRecorder::Box&) {
        EXPECT_FALSE(check->tmr1.isActive());
        if (dialogs.boxes.size() == 2)
            local->setPort(goodPort); // the store's server comes back
    };
    check->tmr1.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.terminateRequested(); }, 10000));
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Can't connect"))) << dialogs.boxes[0];
    EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("Atualização de Ibpt"));
    EXPECT_EQ(windowsShown, 1);
}

// Sessions the servers dropped (killed, or idle past wait_timeout) while the
// program waited: the check's reads are repeated on new connections and the
// check completes without a dialog.
TEST_F(UpdateCheckTest, SessionsTheServersDroppedAreReplacedAndTheCheckCompletes)
{
    localExpiries({"'2024-02-29'"});
    centralVersions({"'2024-01-20'"});
    const int idleSeconds = 1;
    // connection_id() gives the server-side session number that KILL CONNECTION needs from a
    // separate session.
    const auto sessionOf = [](MyConnection& c) {
        QSqlQuery q = c.exec(QStringLiteral("select connection_id()"));
        q.next();
        return q.value(0).toLongLong();
    };
    struct Case
    {
        const char* name;
        std::function<void()> drop;
    };
    const Case cases[] = {
        {"both sessions killed",
         [&] {
             for (MyConnection* c : {central.get(), local.get()})
                 dbs->exec(QString(), QStringLiteral("KILL CONNECTION %1").arg(sessionOf(*c)));
         }},
        {"both sessions idle past wait_timeout",
         [&] {
             for (MyConnection* c : {central.get(), local.get()})
                 c->exec(QStringLiteral("SET SESSION wait_timeout = %1").arg(idleSeconds));
             QThread::sleep(idleSeconds + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        // This first read makes sure both connections hold live sessions that can be dropped.
        EXPECT_FALSE(check->importDue());
        c.drop();
        // Calling the handler directly leaves the never-started timer inactive, so a failure would
        // not restart it.
        check->tmr1Timer();
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.value(0);
        EXPECT_TRUE(check->completed());
        EXPECT_EQ(app.exitCode(), 0);
    }
}

// The store configuration that could not be read at start (server down,
// table missing) is read at the first tick that reaches the store's server.
TEST_F(UpdateCheckTest, AStoreConfigurationUnreadAtStartIsReadAtTheTick)
{
    localExpiries({"'2024-02-29'"});
    centralVersions({"'2024-01-20'"});
    // The row is written after the store object was created, and the store is still unopened. The
    // tick's read of the local database triggers the reread that opens it.
    dbs->exec(dbs->local(), QStringLiteral("insert into configuracao values (1, 'Loja Centro', 'RJ', 77)"));
    ASSERT_FALSE(store->isOpen());
    check->tmr1Timer();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.value(0);
    EXPECT_TRUE(store->isOpen());
    EXPECT_EQ(store->nome(), QStringLiteral("Loja Centro"));
    EXPECT_EQ(store->estado(), QStringLiteral("RJ"));
}
