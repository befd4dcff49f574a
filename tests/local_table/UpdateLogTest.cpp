// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/UpdateLog.h"
#include "platform/core/Exception.h"
#include "tests/local_table/LocalTableTestSupport.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace LocalTableTest;

namespace {

// Every column of one log row as text; NULL shows as "NULL".
QStringList logRow(ScratchDatabases& dbs, int id)
{
    // Reads one row back through the scratch databases, not through UpdateLog, in the column order
    // that every expected list below uses: id, data, hora, codigoqor, filial, usuario, local,
    // inicio, final.
    QSqlQuery q = dbs.exec(dbs.central(), QStringLiteral("SELECT id, data, hora, codigoqor, filial, usuario, local, "
                                                         "inicio, final FROM ibptatualizado WHERE id = %1")
                                              .arg(id));
    // A missing row gives an empty list, so comparing it with any expected row fails instead of
    // reading past an unpositioned query.
    if (!q.next())
        return {};
    QStringList columns;
    for (int i = 0; i < q.record().count(); ++i) {
        const QVariant v = q.value(i);
        // NULL is checked before the type, so an unset date or count reads "NULL" and not an empty
        // string; dates are formatted as ISO so they compare as YYYY-MM-DD.
        if (v.isNull())
            columns.append(QStringLiteral("NULL"));
        else if (v.typeId() == QMetaType::QDate)
            columns.append(v.toDate().toString(Qt::ISODate));
        else
            columns.append(v.toString());
    }
    return columns;
}

class UpdateLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DB();
        // Each test gets its own scratch databases; the row counts checked below, including the 0
        // after a refused insert, take the log table as empty at the start.
        dbs = std::make_unique<ScratchDatabases>();
        // UpdateLog writes through this connection, while the checks read through dbs directly.
        central = centralConnection(*dbs);
    }

    std::unique_ptr<ScratchDatabases> dbs;
    std::unique_ptr<MyConnection> central;
};

// The milliseconds (987) let the expected hora "19:30:05" show that the time is stored without its
// fraction and is not rounded up to 19:30:06.
const QDateTime kNow(QDate(2024, 1, 22), QTime(19, 30, 5, 987));

} // namespace

TEST_F(UpdateLogTest, StartRowHoldsTheRunsValuesInWindows1252CutToWidth)
{
    struct Case
    {
        const char* name;
        QString storeName;
        double codigoqor;
        QString identity;
        QString filial;
        QString local;
    };
    // "Loja Çentral € " is 15 characters, so with 45 x's the text is 60 long; the 中 added in the
    // case sits at index 60, and cutting filial to 50 keeps only the first 50 characters.
    const QString long60 = QStringLiteral("Loja Çentral € ") + QString(45, u'x');
    // "CAIXA-01 - " is 11 characters plus 109 nines, 120 in all; the 中 at index 120 falls past the
    // first 100 characters that local is expected to keep.
    const QString long120 = QStringLiteral("CAIXA-01 - ") + QString(109, u'9');
    // The empty case expects empty text, not NULL, in filial and local, and codigoqor 0 reads "0".
    const Case cases[] = {
        {"plain", QStringLiteral("Loja Centro"), 1234.5, QStringLiteral("CAIXA-01 - 192.168.0.10"),
         QStringLiteral("Loja Centro"), QStringLiteral("CAIXA-01 - 192.168.0.10")},
        {"cut to 50 and 100, outside the code page becomes ?", long60 + QStringLiteral("中"), 7,
         long120 + QStringLiteral("中"), long60.left(50), long120.left(100)},
        {"empty", QString(), 0, QString(), QString(), QString()},
    };
    UpdateLog log(*central);
    int previousId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects insertStart to return an id; value() is taken without a check.
        const int id = log.insertStart(c.storeName, c.codigoqor, c.identity, kNow).value();
        // Ids must grow from one insert to the next, and each new id must be the table's maximum.
        EXPECT_GT(id, previousId);
        previousId = id;
        EXPECT_EQ(dbs->scalar(dbs->central(), QStringLiteral("SELECT MAX(id) FROM ibptatualizado")).toInt(), id);
        // usuario is always expected as "IBPT", filial takes the store name, local takes the
        // identity, and inicio and final stay NULL until complete runs.
        EXPECT_EQ(logRow(*dbs, id),
                  (QStringList{QString::number(id), QStringLiteral("2024-01-22"), QStringLiteral("19:30:05"),
                               QString::number(c.codigoqor), c.filial, QStringLiteral("IBPT"), c.local,
                               QStringLiteral("NULL"), QStringLiteral("NULL")}));
    }
}

TEST_F(UpdateLogTest, CompleteSetsTheCountsAsPlainDigitsOnThatRowOnly)
{
    UpdateLog log(*central);
    // A second row with the same values shows that complete changes only the row whose id it is
    // given.
    const int first = log.insertStart(QStringLiteral("Loja"), 1, QStringLiteral("PC - 10.0.0.1"), kNow).value();
    const int second = log.insertStart(QStringLiteral("Loja"), 1, QStringLiteral("PC - 10.0.0.1"), kNow).value();
    const QStringList secondBefore = logRow(*dbs, second);

    struct Case
    {
        double total;
        int lastIndex;
        QString inicio, final;
    };
    // In each case inicio and final both read the total's digits: 1234567 must appear with no
    // exponent and no separators, and 12097 with lastIndex 12096 reads "12097" in both columns.
    const Case cases[] = {{1, 0, QStringLiteral("1"), QStringLiteral("1")},
                          {12097, 12096, QStringLiteral("12097"), QStringLiteral("12097")},
                          {1234567, 1234566, QStringLiteral("1234567"), QStringLiteral("1234567")}};
    // The same row is completed three times; each pass must overwrite the counts of the one
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        log.complete(first, c.total, c.lastIndex);
        const QStringList row = logRow(*dbs, first);
        ASSERT_EQ(row.size(), 9);
        // The columns written by insertStart must stay as they were.
        EXPECT_EQ(row.mid(1, 6),
                  (QStringList{QStringLiteral("2024-01-22"), QStringLiteral("19:30:05"), QStringLiteral("1"),
                               QStringLiteral("Loja"), QStringLiteral("IBPT"), QStringLiteral("PC - 10.0.0.1")}));
        EXPECT_EQ(row.mid(7), (QStringList{c.inicio, c.final}));
    }
    // The other row is unchanged and no row was added.
    EXPECT_EQ(logRow(*dbs, second), secondBefore);
    EXPECT_EQ(dbs->scalar(dbs->central(), QStringLiteral("SELECT COUNT(*) FROM ibptatualizado")).toInt(), 2);
}

TEST_F(UpdateLogTest, CompleteWithoutItsRowInsertsOneWithOnlyTheCounts)
{
    UpdateLog log(*central);
    const int existing = log.insertStart(QStringLiteral("Loja"), 1, QStringLiteral("PC"), kNow).value();
    const QStringList existingBefore = logRow(*dbs, existing);
    // Id 0 matches no row, since every id returned above is greater than 0; the expected result is
    // a new row with only usuario and the counts.
    log.complete(0, 5, 4);
    EXPECT_EQ(logRow(*dbs, existing), existingBefore);
    const int added = dbs->scalar(dbs->central(), QStringLiteral("SELECT MAX(id) FROM ibptatualizado")).toInt();
    ASSERT_NE(added, existing);
    // The call passes total 5 and lastIndex 4, and both inicio and final are expected to read "5".
    EXPECT_EQ(logRow(*dbs, added), (QStringList{QString::number(added), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                                QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("IBPT"),
                                                QStringLiteral("NULL"), QStringLiteral("5"), QStringLiteral("5")}));
}

TEST_F(UpdateLogTest, ALogTableWithoutOneOfItsColumnsIsRefusedBeforeAnythingIsWritten)
{
    // Without usuario, insertStart must throw EDatabaseError naming the field, and the count of 0
    // below shows that nothing was inserted first.
    dbs->exec(dbs->central(), QStringLiteral("ALTER TABLE ibptatualizado DROP COLUMN usuario"));
    UpdateLog log(*central);
    try {
        log.insertStart(QStringLiteral("Loja"), 1, QStringLiteral("PC"), kNow);
        ADD_FAILURE() << "a log table without usuario was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'usuario' not found"));
    }
    EXPECT_EQ(dbs->scalar(dbs->central(), QStringLiteral("SELECT COUNT(*) FROM ibptatualizado")).toInt(), 0);
}

// A log table whose `id` the server does not assign gives the run no id: the
// run goes on, and the counts arrive in a row of their own at the end.
TEST_F(UpdateLogTest, ATableThatGivesNoIdLetsTheRunGoOnAndTheCountsGetARowOfTheirOwn)
{
    // Without the primary key and with a NULL default, the server generates no id, so insertStart
    // is expected to return nullopt rather than throw.
    dbs->exec(dbs->central(),
              QStringLiteral("ALTER TABLE ibptatualizado DROP PRIMARY KEY, MODIFY id INT NULL DEFAULT NULL"));
    UpdateLog log(*central);
    EXPECT_EQ(log.insertStart(QStringLiteral("Loja"), 1, QStringLiteral("PC"), kNow), std::nullopt);
    log.complete(0, 5, 4);
    // Sorting on "data IS NULL" puts the start row, which has a date, before the counts row; NULL
    // reads as empty text here, which gives "Loja||" and "|5|5".
    QSqlQuery q = dbs->exec(dbs->central(), QStringLiteral("SELECT filial, inicio, final FROM ibptatualizado ORDER BY "
                                                           "data IS NULL, filial"));
    QStringList rows;
    while (q.next())
        rows.append(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join(u'|'));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Loja||"), QStringLiteral("|5|5")}));
}
