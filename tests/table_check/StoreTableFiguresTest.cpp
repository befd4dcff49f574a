// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/StoreTableFigures.h"

#include "platform/core/BuiltInValues.h"
#include "platform/db/MyConnection.h"
#include "tests/support/ScratchDatabases.h"

#include <gtest/gtest.h>

// The store table's figures as the check reads them, on a real MariaDB.
TEST(StoreTableFigures, CountsTheRowsAndFindsTheEarliestDatavencAsTheUpdateCheckDoes)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    const BuiltInValues built = BuiltInValues::compiled();
    // The figures are read through the store's own user on the scratch server, not through dbs, so
    // the read goes over the connection the check itself is given.
    MyConnection local(built.localDbUser, built.localDbPassword);
    local.setHost(QStringLiteral("127.0.0.1"));
    local.setPort(ScratchDatabases::port());
    local.setDatabase(dbs.local());

    struct Case
    {
        const char* name;
        QString rows; // values for (codigo, datavenc)
        qint64 count;
        QDate earliest;
    };
    // In the last case one row is dated and one is not, yet no earliest date is expected: the
    // undated row counts as the earliest.
    const Case cases[] = {
        {"an empty table", {}, 0, {}},
        {"dated rows", QStringLiteral("('1', '2024-04-30'), ('2', '2024-02-29'), ('3', '2024-03-31')"), 3,
         QDate(2024, 2, 29)},
        {"a row without a date comes first", QStringLiteral("('1', '2024-04-30'), ('2', null)"), 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied in every case, so rows left by the case before never add to the
        // count.
        dbs.exec(dbs.local(), QStringLiteral("delete from ibpt"));
        // The empty case inserts nothing, since an insert with an empty value list would not
        // parse.
        if (!c.rows.isEmpty())
            dbs.exec(dbs.local(), QStringLiteral("insert into ibpt (codigo, datavenc) values ") + c.rows);
        const StoreTableFigures figures = StoreTableFigures::read(local);
        EXPECT_EQ(figures.rows, c.count);
        EXPECT_EQ(figures.earliestDatavenc, c.earliest);
    }
}
