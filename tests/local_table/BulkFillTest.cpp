// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/IBPTax.h"
#include "import/IbptBulkFill.h"
#include "import/LocalTaxTable.h"
#include "platform/core/Exception.h"
#include "tests/local_table/LocalTableFixture.h"
#include "tests/local_table/LocalTableTestSupport.h"
#include "tests/local_table/StoredRowDump.h"
#include "tests/support/TestPaths.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace LocalTableTest;

namespace {

const QStringList kEngines = {QStringLiteral("MyISAM"), QStringLiteral("InnoDB")};

// The records of the reference table file followed by values no file gives:
// rates that are not numbers, the extremes of a double, texts with a NUL.
void referenceRecords(TIBPTax& reader, TIBPTaxRegistros& records)
{
    if (!reader.AbrirTabela(TestPaths::data(QStringLiteral("local_table/TabelaReferencia.csv"))))
        throw std::runtime_error("reference table unreadable");
    for (int i = 0; i < reader.Itens().Count(); ++i)
        records.New() = reader.Itens()[i];
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct
    {
        double rates[4];
    } extremes[] = {
        {{std::nan(""), kInf, -kInf, -0.0}},
        {{std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
          std::numeric_limits<double>::denorm_min(), 0.1 + 0.2}},
        {{-1e-300, 1e22, 1e21, 123456789012345678.0}},
    };
    int n = 0;
    for (const auto& e : extremes) {
        TIBPTaxRegistro& r = records.New();
        r.NCM = QStringLiteral("EXTREMO%1").arg(++n);
        r.Descricao = QStringLiteral("valores extremos");
        r.FederalNacional = e.rates[0];
        r.FederalImportado = e.rates[1];
        r.Estadual = e.rates[2];
        r.Municipal = e.rates[3];
    }
    TIBPTaxRegistro& nul = records.New();
    nul.NCM = QStringLiteral("NUL") + QChar(0) + QStringLiteral("CORTADO");
    nul.Excecao = QString(QChar(0));
    nul.Descricao = QStringLiteral("antes") + QChar(0) + QStringLiteral("depois");
}

class BulkFillTest : public LocalTableFixture
{
};

using Method = MyBulkInsert::Method;

struct FillCase
{
    const char* name;
    Method method;
    int batchRows;
};
// Whole batches, and batches of five that end with a short one.
const FillCase kFillCases[] = {
    {"array binding", Method::ArrayBinding, LocalTaxTable::kDefaultBatchRows},
    {"array binding, 5 rows", Method::ArrayBinding, 5},
    {"multi-row", Method::MultiRow, LocalTaxTable::kDefaultBatchRows},
    {"multi-row, 5 rows", Method::MultiRow, 5},
};

} // namespace

// The reference lines are the rows the multi-row INSERT text statements stored
// for these records, on both engines, before the fill moved to bound executes.
TEST_F(BulkFillTest, EachPathStoresExactlyTheRowsTheTextStatementsStored)
{
    ASSERT_TRUE(MyBulkInsert::serverHasBulkExecution(*local)) << "the array binding case would not be tested";
    const QStringList reference =
        StoredRowDump::readFile(TestPaths::data(QStringLiteral("local_table/TabelaReferenciaGravada.tsv")));
    TIBPTaxRegistros records;
    referenceRecords(reader, records);
    ASSERT_EQ(reference.size(), records.Count());
    for (const QString& engine : kEngines) {
        useEngine(engine);
        for (const FillCase& c : kFillCases) {
            SCOPED_TRACE(engine.toStdString() + ", " + c.name);
            fillOldRows(*dbs, 3);
            LocalTaxTable table(*local);
            table.setFillMethod(c.method);
            table.setBatchRows(c.batchRows);
            QList<int> progress;
            table.replaceContents(records, IbptRowMapping::headerColumns(reader),
                                  [&](int last) { progress.append(last); });
            EXPECT_EQ(StoredRowDump::lines(*dbs, QStringLiteral("ibpt")), reference);
            EXPECT_EQ(progress, c.batchRows == 5 ? (QList<int>{4, 9, 12}) : (QList<int>{12}));
        }
    }
}

TEST_F(BulkFillTest, ARefusedOrChangedValueFailsTheRunWithTheServersMessage)
{
    // The store's column is narrower than the program's: a strict server refuses
    // the long text, a lenient one cuts it with a warning; neither may pass.
    struct Case
    {
        const char* name;
        QString sqlMode;
        Method method;
        QString message;
    };
    const QString tooLong = QStringLiteral("Data too long for column 'descricao' at row 1");
    const QString truncated = QStringLiteral("Data truncated for column 'descricao' at row ");
    const Case cases[] = {
        {"strict, array binding", QStringLiteral("STRICT_ALL_TABLES"), Method::ArrayBinding, tooLong},
        {"strict, multi-row", QStringLiteral("STRICT_ALL_TABLES"), Method::MultiRow, tooLong},
        {"lenient, array binding", QStringLiteral(""), Method::ArrayBinding, truncated},
        {"lenient, multi-row", QStringLiteral(""), Method::MultiRow, truncated},
    };
    QStringList lines = dataLines(6);
    lines[4] = dataLine(QStringLiteral("LONGA"), QStringLiteral("0"), QString(30, u'x'));
    read(lines);
    for (const QString& engine : kEngines) {
        useEngine(engine);
        dbs->exec(dbs->local(), QStringLiteral("TRUNCATE TABLE ibpt"));
        fillOldRows(*dbs, 2);
        dbs->exec(dbs->local(), QStringLiteral("ALTER TABLE ibpt MODIFY descricao VARCHAR(20)"));
        const QStringList before = StoredRowDump::lines(*dbs, QStringLiteral("ibpt"));
        for (const Case& c : cases) {
            SCOPED_TRACE(engine.toStdString() + ", " + c.name);
            local->exec(QStringLiteral("SET SESSION sql_mode = ?"), {c.sqlMode});
            LocalTaxTable table(*local);
            table.setFillMethod(c.method);
            table.setBatchRows(2);
            QList<int> progress;
            try {
                table.replaceContents(reader, [&](int last) { progress.append(last); });
                ADD_FAILURE() << "the long text was stored";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.message().startsWith(c.message)) << e.what();
            }
            EXPECT_EQ(progress, (QList<int>{1, 3}));
            // Whether the copy is gone as well is the swap's business: a global read lock may keep it for the next run.
            EXPECT_EQ(StoredRowDump::lines(*dbs, QStringLiteral("ibpt")), before);
        }
    }
}

// The in-place replacement fills `ibpt` itself inside the caller's transaction:
// the fill must neither commit it nor lock anything.
TEST_F(BulkFillTest, AFillInsideATransactionLeavesCommitAndRollbackToTheCaller)
{
    useEngine(QStringLiteral("InnoDB"));
    fillOldRows(*dbs, 2);
    const QStringList before = StoredRowDump::lines(*dbs, QStringLiteral("ibpt"));
    read(dataLines(7));
    for (const Method method : {Method::ArrayBinding, Method::MultiRow}) {
        SCOPED_TRACE(method == Method::ArrayBinding ? "array binding" : "multi-row");
        IbptBulkFill fill(*local, QStringLiteral("ibpt"), {false, 3, method});
        local->exec(QStringLiteral("START TRANSACTION"));
        local->exec(QStringLiteral("DELETE FROM ibpt"));
        fill.fill(reader.Itens(), IbptRowMapping::headerColumns(reader), {});
        // Another session still sees the old rows: nothing was committed.
        EXPECT_EQ(StoredRowDump::lines(*dbs, QStringLiteral("ibpt")), before);
        local->exec(QStringLiteral("ROLLBACK"));
        EXPECT_EQ(StoredRowDump::lines(*dbs, QStringLiteral("ibpt")), before);
    }
    IbptBulkFill fill(*local, QStringLiteral("ibpt"), {false, 3, Method::ArrayBinding});
    local->exec(QStringLiteral("START TRANSACTION"));
    local->exec(QStringLiteral("DELETE FROM ibpt"));
    fill.fill(reader.Itens(), IbptRowMapping::headerColumns(reader), {});
    local->exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT GROUP_CONCAT(id, ':', codigo ORDER BY id) FROM ibpt")),
              QVariant(QStringLiteral("1:NEW0,2:NEW1,3:NEW2,4:NEW3,5:NEW4,6:NEW5,7:NEW6")));
}

TEST_F(BulkFillTest, AStoreTableWithoutAnIdColumnIsFilledInFileOrder)
{
    dbs->exec(dbs->local(), QStringLiteral("ALTER TABLE ibpt DROP COLUMN id"));
    read(dataLines(4));
    LocalTaxTable(*local).replaceContents(reader, {});
    EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT GROUP_CONCAT(codigo) FROM ibpt")),
              QVariant(QStringLiteral("NEW0,NEW1,NEW2,NEW3")));
}

// Long rows on a server with the smallest packet a store is likely to have:
// every execute stays under it, whatever the rows hold.
TEST_F(BulkFillTest, ExecutesStayUnderTheServersPacketLimit)
{
    const QVariant packet = dbs->scalar(QString(), QStringLiteral("SELECT @@GLOBAL.max_allowed_packet"));
    dbs->exec(QString(), QStringLiteral("SET GLOBAL max_allowed_packet = 1048576"));
    struct Restore
    {
        ScratchDatabases& dbs;
        QVariant packet;
        ~Restore() { dbs.exec(QString(), QStringLiteral("SET GLOBAL max_allowed_packet = %1").arg(packet.toString())); }
    } restore{*dbs, packet};
    // Five hundred "€" are 1500 bytes of UTF-8 on the wire: 3,000 rows make 4.5 MB.
    QStringList lines = dataLines(3000, QStringLiteral("LONGA"));
    lines.replaceInStrings(QStringLiteral("\"Produto\""), u'"' + QString(500, QChar(0x20AC)) + u'"');
    read(lines);
    for (const Method method : {Method::ArrayBinding, Method::MultiRow}) {
        SCOPED_TRACE(method == Method::ArrayBinding ? "array binding" : "multi-row");
        local->close(); // the server's new limit holds from the next session on
        LocalTaxTable table(*local);
        table.setFillMethod(method);
        QList<int> progress;
        table.replaceContents(reader, [&](int last) { progress.append(last); });
        EXPECT_GE(progress.size(), method == Method::ArrayBinding ? 18 : 30);
        EXPECT_EQ(progress.last(), 2999);
        EXPECT_EQ(
            dbs->scalar(dbs->local(), QStringLiteral("SELECT COUNT(*) FROM ibpt WHERE descricao = REPEAT(x'80', 500)")),
            QVariant(3000));
    }
}
