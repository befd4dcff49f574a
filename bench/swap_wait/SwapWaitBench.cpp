// SPDX-License-Identifier: GPL-3.0-or-later
// Measures how long the store's readers of `ibpt` wait while another session
// holds the table (a transaction that read it, LOCK TABLES ... READ, a backup's
// global read lock) and the import replaces it: the longest single SELECT of a
// reader that queries the table every 20 ms, and how long the replacement took.
// The last case waits as the replacement used to: once, up to 60 s.
//
//   bench_swap_wait [--hold SECONDS] [--rows N]
// The server comes from IBPT_TEST_DB_PORT and IBPT_TEST_DB_SOCKET (scripts/bench).

#include "bench/support/BenchDatabase.h"
#include "ibpt_reader/IBPTax.h"
#include "import/IbptRowMapping.h"
#include "import/LocalTaxTable.h"
#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using namespace BenchDatabase;

// The benchmark's database and its user share one name; the user is the one the replacement
// connects as.
const QString kDatabase = QStringLiteral("bench_swap_wait");
const QString kUser = QStringLiteral("bench_swap_wait");
const QString kPassword = QStringLiteral("bench-swap-wait-pw");

// Rebuilds the database for one case: schema, user, the case's engine, oldRows rows to be replaced
// and, when asked, a trigger.
void freshDatabase(const QString& engine, bool trigger, int oldRows)
{
    {
        // The inner block destroys db before removeDatabase below, which must not run while a
        // QSqlDatabase for "admin" is still alive.
        QSqlDatabase db = rootSession(QStringLiteral("admin"));
        freshStoreDatabase(db, kDatabase);
        grantUser(db, kDatabase, kUser, kPassword);
        exec(db, QStringLiteral("ALTER TABLE ibpt ENGINE=%1").arg(engine));
        // Codes OLD0, OLD1, ... keep the rows distinct; main passes 100.
        for (int i = 0; i < oldRows; ++i)
            exec(db,
                 QStringLiteral("INSERT INTO ibpt (codigo, tipo, datavenc) VALUES ('OLD%1', 0, '2024-12-31')").arg(i));
        // The trigger upper-cases each inserted descricao, so "Produto" is stored as "PRODUTO".
        if (trigger)
            exec(db, QStringLiteral("CREATE TRIGGER ibpt_maiuscula BEFORE INSERT ON ibpt FOR EACH ROW "
                                    "SET NEW.descricao = UPPER(NEW.descricao)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
}

// One row of the report: the table's engine, whether it has a trigger, the statements the holder
// runs, and the limits the replacement gets.
struct Case
{
    const char* name;
    QString engine;
    bool trigger;
    QStringList hold;
    BusyRetry::Limits limits;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int holdSeconds = 8;
    int rows = 12000;
    const QStringList args = app.arguments();
    // Arguments are read in pairs; a lone trailing argument is ignored and an unknown flag ends
    // the run. A value that is not a number becomes 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--hold"))
            holdSeconds = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--rows"))
            rows = args[i + 1].toInt();
        else
            fail(QStringLiteral("usage: bench_swap_wait [--hold SECONDS] [--rows N]"));
    }
    TIBPTaxRegistros records;
    for (int i = 0; i < rows; ++i) {
        TIBPTaxRegistro& r = records.New();
        // Codes run from 10000000 upwards, 10000000 to 10011999 for the default 12000 rows.
        r.NCM = QString::number(10000000 + i);
        r.Descricao = QStringLiteral("Produto");
    }
    const IbptHeaderColumns header = IbptRowMapping::headerColumns(0, 0, QStringLiteral("A1B2C3"), {}, {});
    // The limits built from LocalTaxTable's own constants, in the order lock wait seconds, busy
    // pause ms, busy limit seconds.
    const BusyRetry::Limits now{LocalTaxTable::kLockWaitSeconds, LocalTaxTable::kBusyPauseMs,
                                LocalTaxTable::kBusyLimitSeconds};
    const QStringList transaction{QStringLiteral("START TRANSACTION"), QStringLiteral("SELECT COUNT(*) FROM ibpt")};
    const Case cases[] = {
        {"copy, MyISAM, LOCK TABLES READ",
         QStringLiteral("MyISAM"),
         false,
         {QStringLiteral("LOCK TABLES ibpt READ")},
         now},
        {"copy, InnoDB, a transaction that read ibpt", QStringLiteral("InnoDB"), false, transaction, now},
        {"copy, MyISAM, a backup's FLUSH TABLES WITH READ LOCK",
         QStringLiteral("MyISAM"),
         false,
         {QStringLiteral("FLUSH TABLES WITH READ LOCK")},
         now},
        {"in place, InnoDB with a trigger, LOCK TABLES READ",
         QStringLiteral("InnoDB"),
         true,
         {QStringLiteral("LOCK TABLES ibpt READ")},
         now},
        {"copy, InnoDB, a transaction that read ibpt; one 60 s wait as before",
         QStringLiteral("InnoDB"),
         false,
         transaction,
         {60, 0, 60}},
    };
    std::printf("# another session holds ibpt for %d s; %d rows replace 100; a reader queries every 20 ms\n",
                holdSeconds, rows);
    std::printf("%-70s %12s %12s %10s\n", "case", "replace s", "reader max s", "queries");
    for (const Case& c : cases) {
        freshDatabase(c.engine, c.trigger, 100);
        std::atomic<bool> held{false};
        std::atomic<bool> stop{false};
        // Both COMMIT and UNLOCK TABLES are sent whatever the hold was, so one sequence ends a
        // transaction, LOCK TABLES and FLUSH TABLES WITH READ LOCK alike.
        std::thread holder([&] {
            {
                QSqlDatabase db = rootSession(QStringLiteral("holder"), kDatabase);
                for (const QString& sql : c.hold)
                    exec(db, sql);
                held = true;
                QThread::msleep(ulong(holdSeconds) * 1000);
                exec(db, QStringLiteral("COMMIT"));
                exec(db, QStringLiteral("UNLOCK TABLES"));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        });
        // The replacement must start while the hold is in place, or the case measures nothing.
        while (!held)
            QThread::msleep(10);
        // Written only by the reader thread; main reads them only after reader.join().
        qint64 worstMs = 0;
        int queries = 0;
        std::thread reader([&] {
            {
                QSqlDatabase db = rootSession(QStringLiteral("reader"), kDatabase);
                while (!stop) {
                    QElapsedTimer t;
                    t.start();
                    exec(db, QStringLiteral("SELECT COUNT(*) FROM ibpt"));
                    // The elapsed time includes any wait for a lock, which is what the column
                    // reports.
                    worstMs = std::max(worstMs, t.elapsed());
                    ++queries;
                    QThread::msleep(20);
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        });
        MyConnection local(kUser, kPassword);
        local.setHost(QStringLiteral("127.0.0.1"));
        local.setPort(qEnvironmentVariableIntValue("IBPT_TEST_DB_PORT"));
        local.setDatabase(kDatabase);
        LocalTaxTable table(local);
        table.setBusyLimits(c.limits);
        QElapsedTimer clock;
        clock.start();
        QString outcome;
        try {
            table.replaceContents(records, header, {});
        } catch (const Exception& e) {
            // A failed replacement still reports its time, with the reason appended to the row.
            outcome = QStringLiteral(" (") + e.message() + u')';
        }
        // Taken before holder.join(), so the figure is the replacement's own time, not the full
        // hold.
        const double replaceSeconds = clock.elapsed() / 1000.0;
        holder.join();
        // Gives the reader time for a few more queries, at 20 ms apart, once lock and replacement
        // are both over.
        QThread::msleep(200);
        stop = true;
        reader.join();
        std::printf("%-70s %12.2f %12.2f %10d%s\n", c.name, replaceSeconds, worstMs / 1000.0, queries,
                    qPrintable(outcome));
    }
    return 0;
}
