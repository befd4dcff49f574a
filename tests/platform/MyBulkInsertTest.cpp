// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/MyBulkInsert.h"
#include "platform/core/BuiltInValues.h"
#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"
#include "tests/support/ScratchDatabases.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using Method = MyBulkInsert::Method;
using Type = MyRowBatch::Type;

// The program's connection to the scratch local database.
std::unique_ptr<MyConnection> localConnection(const ScratchDatabases& dbs)
{
    auto c = std::make_unique<MyConnection>(BuiltInValues::compiled().localDbUser,
                                            BuiltInValues::compiled().localDbPassword);
    c->setHost(QStringLiteral("127.0.0.1"));
    c->setPort(ScratchDatabases::port());
    c->setDatabase(dbs.local());
    return c;
}

qlonglong executes(MyConnection& c)
{
    QSqlQuery q = c.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_stmt_execute'"));
    // Reads the session's own count of prepared-statement executions. It returns -1 when no status
    // row comes back.
    return q.next() ? q.value(1).toLongLong() : -1;
}

// Row r of the test batch: NULLs and empty texts in every column at their own rhythm.
void addRow(MyRowBatch& batch, int r)
{
    // The values must follow the column types the batch was built with: Int, Int, Double, Text,
    // Date. Each call to addRow adds exactly five values.
    batch.addInt(r);
    if (r % 4 == 0)
        batch.addNull();
    else
        batch.addInt(-r);
    // A NaN double is expected back as NULL (rows 0, 7, 14, …), so the insert has to store NaN as
    // SQL NULL.
    batch.addDouble(r % 7 == 0 ? std::nan("") : r + 0.1);
    // The NULL test comes first, so row 55, divisible by both 5 and 11, stores NULL and not an
    // empty text.
    if (r % 5 == 0)
        batch.addNull();
    else
        batch.addText(r % 11 == 0 ? QString() : QStringLiteral("ação 中 'x' \\ %1").arg(r));
    // An invalid QDate, on every third row, is expected as NULL. Row 1 stores 2024-01-02.
    batch.addDate(r % 3 == 0 ? QDate() : QDate(2024, 1, 1).addDays(r));
}

// Builds the text the test's SELECT gives for row r. For example, row 10 gives
// "10|-10|10.1|NULL|2024-01-11". A null QString joins as an empty field, which matches an empty
// VARCHAR.
QString expectedRow(int r)
{
    const QString null = QStringLiteral("NULL");
    // FloatingPointShortest gives the shortest text that reads back as the same double, so 10.1
    // prints as "10.1" and not with trailing binary digits.
    return QStringList{QString::number(r), r % 4 == 0 ? null : QString::number(-r),
                       r % 7 == 0 ? null : QString::number(r + 0.1, 'g', QLocale::FloatingPointShortest),
                       r % 5 == 0    ? null
                       : r % 11 == 0 ? QString()
                                     : QStringLiteral("ação 中 'x' \\ %1").arg(r),
                       r % 3 == 0 ? null : QDate(2024, 1, 1).addDays(r).toString(Qt::ISODate)}
        .join(u'|');
}

} // namespace

TEST(MyBulkInsert, StoresEveryValueAndNullInOneExecuteOrInExecutesOfAHundredRows)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    const std::unique_ptr<MyConnection> connection = localConnection(dbs);
    MyConnection& c = *connection;
    // The array-binding case counts on the server's bulk execution, so the test stops here when
    // the server lacks it.
    ASSERT_TRUE(MyBulkInsert::serverHasBulkExecution(c));
    struct Case
    {
        const char* name;
        Method method;
        qlonglong executes;
    };
    // The expected execute counts for 250 rows are one array-bound statement, or multi-row
    // statements of at most a hundred rows: 100 + 100 + 50 gives 3.
    const Case cases[] = {{"array binding", Method::ArrayBinding, 1}, {"multi-row", Method::MultiRow, 3}};
    constexpr int kRows = 250;
    QStringList expected;
    for (int r = 0; r < kRows; ++r)
        expected.append(expectedRow(r));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The table is made anew for each case, so ids 0 to 249 from the previous case cannot
        // collide with the primary key.
        c.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
        c.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, i INT, d DOUBLE, s VARCHAR(30) CHARACTER SET "
                              "utf8mb4, dt DATE) ENGINE=InnoDB"));
        MyBulkInsert insert(c, QStringLiteral("t"), {"id", "i", "d", "s", "dt"}, k.method);
        // The insert must report the method it was asked for.
        EXPECT_EQ(insert.method(), k.method);
        MyRowBatch batch({Type::Int, Type::Int, Type::Double, Type::Text, Type::Date});
        for (int r = 0; r < kRows; ++r)
            addRow(batch, r);
        const qlonglong before = executes(c);
        insert.insert(batch);
        EXPECT_EQ(executes(c) - before, k.executes);

        // CONCAT_WS skips NULL arguments, so each column is wrapped in IFNULL to keep its place as
        // the text NULL. ORDER BY id lines the rows up with the expected list.
        QSqlQuery q = c.exec(QStringLiteral("SELECT CONCAT_WS('|', id, IFNULL(i, 'NULL'), IFNULL(d, 'NULL'), "
                                            "IFNULL(s, 'NULL'), IFNULL(dt, 'NULL')) FROM t ORDER BY id"));
        QStringList stored;
        while (q.next())
            stored.append(q.value(0).toString());
        // Both lists are joined into one string, so a mismatch shows the whole table in a single
        // failure message.
        EXPECT_EQ(stored.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
}

TEST(MyBulkInsert, ARefusedRowRaisesTheServersMessage)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    const std::unique_ptr<MyConnection> connection = localConnection(dbs);
    MyConnection& c = *connection;
    c.exec(QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY)"));
    for (const Method method : {Method::ArrayBinding, Method::MultiRow}) {
        MyBulkInsert insert(c, QStringLiteral("u"), {"id"}, method);
        MyRowBatch batch({Type::Int});
        // The third id repeats 2, so the primary key refuses that row under both methods. The
        // message must be the server's own text.
        for (const int id : {1, 2, 2})
            batch.addInt(id);
        try {
            insert.insert(batch);
            ADD_FAILURE() << "the duplicate was stored";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Duplicate entry '2' for key 'PRIMARY'"));
        }
        // Rows 1 and 2 may already be stored when the refusal comes, so the table is emptied
        // before the next method runs.
        c.exec(QStringLiteral("DELETE FROM u"));
    }
}
