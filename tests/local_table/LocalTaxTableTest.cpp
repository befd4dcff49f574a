// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/LocalTaxTable.h"
#include "platform/core/Exception.h"
#include "tests/local_table/LocalTableFixture.h"
#include "tests/local_table/LocalTableTestSupport.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace LocalTableTest;

namespace {

// Every test that loops over this list runs once on each engine, since the same fill must behave
// alike on both.
const QStringList kEngines = {QStringLiteral("MyISAM"), QStringLiteral("InnoDB")};

// The header columns and ativa/uf are the values dataLine writes and the mapping adds, so each
// case gives only the record's own fields.
IbptRow expectedRow(QString codigo, QString ex, int tipo, QString descricao, double nacional, double importado,
                    double estadual, double municipal)
{
    IbptRow r;
    r.codigo = std::move(codigo);
    r.ex = std::move(ex);
    r.tipo = tipo;
    r.descricao = std::move(descricao);
    r.vigenciainicio = QStringLiteral("20/01/2024");
    r.vigenciafim = QStringLiteral("29/02/2024");
    r.chave = QStringLiteral("24F470");
    r.versao = QStringLiteral("24.1.A");
    r.fonte = QStringLiteral("IBPT/empresometro.com.br");
    r.nacionalfederal = nacional;
    r.importadosfederal = importado;
    r.estadual = estadual;
    r.municipal = municipal;
    r.ativa = QStringLiteral("S");
    r.uf = QStringLiteral("RJ");
    r.datavenc = QDate(2024, 2, 29);
    return r;
}

// Counts through the scratch helper's own connection, not the program's, so it shows what another
// session sees.
int rowCount(ScratchDatabases& dbs)
{
    return dbs.scalar(dbs.local(), QStringLiteral("SELECT COUNT(*) FROM ibpt")).toInt();
}

class LocalTaxTableTest : public LocalTableFixture
{
};

} // namespace

// The test checks that the file's rows replace the old ones while the table definition, the
// indexes and the set of tables stay as they were.
TEST_F(LocalTaxTableTest, ReplacesTheContentsWithTheFileRecordsAndKeepsTheDefinition)
{
    const QString fixture = dir.filePath(QStringLiteral("TabelaIBPTaxRJ.csv"));
    ASSERT_TRUE(QFile::copy(TestPaths::data(QStringLiteral("local_table/TabelaPequena.csv")), fixture));
    ASSERT_TRUE(reader.AbrirTabela(fixture));
    // The second row shows the 15-byte cut of codigo and "?" for a character outside the code
    // page. The last shows tipo stored as 255.
    const QList<IbptRow> expected = {
        expectedRow(QStringLiteral("01012100"), {}, 0, QStringLiteral("Cavalos reprodutores, de raça pura"), 13.45,
                    15.45, 18, 0),
        expectedRow(QStringLiteral("010121001234567"), QStringLiteral("01"), 1,
                    QStringLiteral("Preço em € com ? fora da página"), 7.85, 9.85, 0, 0),
        expectedRow(QStringLiteral("1234"), {}, 3, QStringLiteral("Tipo três"), 1.5, 2.25, 3.125, 4),
        expectedRow(QStringLiteral("5678"), {}, 255, QStringLiteral("Tipo que vira 255"), 0, 0, 0, 0),
    };
    for (const QString& engine : kEngines) {
        SCOPED_TRACE(engine.toStdString());
        useEngine(engine);
        // Three old rows that must all be gone afterwards, not merely outnumbered.
        fillOldRows(*dbs, 3);
        // Taken before the run, so that a definition lost by replacing the table with a copy would
        // show.
        const QString definition = tableDefinition(*dbs, QStringLiteral("ibpt"));

        LocalTaxTable table(*local);
        table.replaceContents(reader, {});

        EXPECT_EQ(storedRows(*dbs), expected);
        EXPECT_EQ(tableDefinition(*dbs, QStringLiteral("ibpt")), definition);
        // Every index of the new table is in use again (keys are disabled while it is filled).
        EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE "
                                                           "table_schema = DATABASE() AND table_name = 'ibpt' "
                                                           "AND COMMENT = 'disabled'"))
                      .toInt(),
                  0);
        EXPECT_EQ(tableNames(*dbs), (QStringList{QStringLiteral("configuracao"), QStringLiteral("ibpt")}));
        // The bytes on disk are Windows-1252: "€" is 0x80, "ç" 0xE7.
        EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT HEX(descricao) FROM ibpt WHERE codigo = '1234'")),
                  QVariant(QStringLiteral("5469706F207472EA73")));
        // "Preço em " is nine characters, so position 10 is the "€", stored as the single byte 80.
        EXPECT_EQ(dbs->scalar(dbs->local(),
                              QStringLiteral("SELECT HEX(SUBSTRING(descricao, 10, 1)) FROM ibpt WHERE tipo = 1")),
                  QVariant(QStringLiteral("80")));
    }
}

// Checks that other sessions see the old rows until the swap, and that a second run leaves one
// copy of the new rows.
TEST_F(LocalTaxTableTest, ReadersSeeTheOldContentsUntilTheSwapAndTwoRunsLeaveOneCopy)
{
    for (const QString& engine : kEngines) {
        SCOPED_TRACE(engine.toStdString());
        useEngine(engine);
        dbs->exec(dbs->local(), QStringLiteral("TRUNCATE TABLE ibpt"));
        fillOldRows(*dbs, 4);
        read(dataLines(7));
        LocalTaxTable table(*local);
        // With seven records, batches of 3 cover indexes 0–2, 3–5 and 6, hence the progress list
        // 2, 5, 6.
        table.setBatchRows(3);

        QList<int> progress;
        QList<int> seenByOthers;
        const auto record = [&](int lastIndex) {
            progress.append(lastIndex);
            // Counted from another session inside each progress call. It stays at the four old
            // rows, because new rows go elsewhere until the swap.
            seenByOthers.append(rowCount(*dbs));
        };
        table.replaceContents(reader, record);
        EXPECT_EQ(progress, (QList<int>{2, 5, 6}));
        EXPECT_EQ(seenByOthers, (QList<int>{4, 4, 4}));
        EXPECT_EQ(rowCount(*dbs), 7);

        progress.clear();
        // A second run on the same object must leave seven distinct codes, not fourteen rows or a
        // leftover copy.
        table.replaceContents(reader, {});
        EXPECT_EQ(storedRows(*dbs).size(), 7);
        EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT COUNT(DISTINCT codigo) FROM ibpt")).toInt(), 7);
        // The row with the lowest id is the file's first record, so ids follow file order.
        EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT codigo FROM ibpt ORDER BY id LIMIT 1")),
                  QVariant(QStringLiteral("NEW0")));
    }
}

// Progress reports the last index of each batch. With six records, batches of 4 report 3 and then
// 5, and 1000 reports only 5.
TEST_F(LocalTaxTableTest, ProgressEndsWithTheLastIndexForEveryBatchSize)
{
    read(dataLines(6));
    struct Case
    {
        int batchRows;
        QList<int> progress;
    };
    const Case cases[] = {{1, {0, 1, 2, 3, 4, 5}}, {2, {1, 3, 5}}, {4, {3, 5}}, {6, {5}}, {1000, {5}}};
    LocalTaxTable table(*local);
    // One LocalTaxTable serves every case. Each run replaces the previous run's six rows, so the
    // count stays at 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batchRows);
        table.setBatchRows(c.batchRows);
        QList<int> progress;
        table.replaceContents(reader, [&](int lastIndex) { progress.append(lastIndex); });
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(rowCount(*dbs), 6);
    }
}

TEST_F(LocalTaxTableTest, ARowTheServerRejectsLeavesTheOldRowsExactly)
{
    QStringList lines = dataLines(10);
    // Index 6 opens the fourth batch of 2, so progress for indexes 1, 3 and 5 is reported before
    // the failure.
    lines[6] = dataLine(QStringLiteral("NEW2")); // a duplicate code, which the key below refuses
    read(lines);
    for (const QString& engine : kEngines) {
        SCOPED_TRACE(engine.toStdString());
        useEngine(engine);
        dbs->exec(dbs->local(), QStringLiteral("TRUNCATE TABLE ibpt"));
        fillOldRows(*dbs, 5);
        // The key is added to ibpt alone, and the fill still refuses the duplicate, so the rows
        // being filled carry this key too.
        dbs->exec(dbs->local(), QStringLiteral("ALTER TABLE ibpt ADD UNIQUE KEY codigo_unico (codigo)"));
        const QList<IbptRow> before = storedRows(*dbs);
        const QString definition = tableDefinition(*dbs, QStringLiteral("ibpt"));

        LocalTaxTable table(*local);
        table.setBatchRows(2);
        QList<int> progress;
        try {
            table.replaceContents(reader, [&](int lastIndex) { progress.append(lastIndex); });
            ADD_FAILURE() << "the duplicate row was accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Duplicate entry 'NEW2'"))) << e.what();
        }
        EXPECT_EQ(progress, (QList<int>{1, 3, 5})); // the batch holding the duplicate never got through
        EXPECT_EQ(storedRows(*dbs), before);
        EXPECT_EQ(tableDefinition(*dbs, QStringLiteral("ibpt")), definition);
        EXPECT_EQ(tableNames(*dbs), (QStringList{QStringLiteral("configuracao"), QStringLiteral("ibpt")}));
        // Dropped so that the next engine's pass starts from the plain definition.
        dbs->exec(dbs->local(), QStringLiteral("ALTER TABLE ibpt DROP KEY codigo_unico"));
    }
}

TEST_F(LocalTaxTableTest, AConnectionKilledMidwayLeavesTheOldRowsAndTheNextRunCleansUp)
{
    read(dataLines(9));
    for (const QString& engine : kEngines) {
        SCOPED_TRACE(engine.toStdString());
        useEngine(engine);
        dbs->exec(dbs->local(), QStringLiteral("TRUNCATE TABLE ibpt"));
        fillOldRows(*dbs, 5);
        const QList<IbptRow> before = storedRows(*dbs);

        // Closing first makes the next exec open a fresh session, whose id is then the one the
        // fill runs on.
        local->close();
        QSqlQuery idQuery = local->exec(QStringLiteral("SELECT CONNECTION_ID()"));
        ASSERT_TRUE(idQuery.next());
        const qint64 id = idQuery.value(0).toLongLong();

        LocalTaxTable table(*local);
        table.setBatchRows(2);
        // Index 1 ends the first batch of 2. KILL is sent over the scratch helper's server
        // connection, which names no database.
        const auto killAfterFirstBatch = [&](int lastIndex) {
            if (lastIndex == 1)
                dbs->exec(QString(), QStringLiteral("KILL %1").arg(id));
        };
        EXPECT_THROW(table.replaceContents(reader, killAfterFirstBatch), EDatabaseError);
        EXPECT_EQ(storedRows(*dbs), before);
        // The killed session was closed, so the clean-up dropped the half-filled
        // copy over a new connection.
        EXPECT_FALSE(tableNames(*dbs).contains(LocalTaxTable::kFillingCopy));

        // Like the next start of the program: a new connection.
        local->close();
        // After close, this run opens a new connection. It must succeed and leave no third table
        // behind.
        table.replaceContents(reader, {});
        EXPECT_EQ(rowCount(*dbs), 9);
        EXPECT_EQ(tableNames(*dbs), (QStringList{QStringLiteral("configuracao"), QStringLiteral("ibpt")}));
    }
}

TEST_F(LocalTaxTableTest, CopiesLeftByAKilledRunAreDroppedFirst)
{
    for (const QString& table : {LocalTaxTable::kFillingCopy, LocalTaxTable::kReplacedCopy}) {
        // Both leftover tables have ibpt's shape and hold a LEFTOVER row. Neither table nor row
        // may survive the run.
        dbs->exec(dbs->local(), QStringLiteral("CREATE TABLE `%1` LIKE ibpt").arg(table));
        dbs->exec(dbs->local(), QStringLiteral("INSERT INTO `%1` (codigo, tipo) VALUES ('LEFTOVER', 0)").arg(table));
    }
    read(dataLines(3));
    LocalTaxTable(*local).replaceContents(reader, {});
    EXPECT_EQ(tableNames(*dbs), (QStringList{QStringLiteral("configuracao"), QStringLiteral("ibpt")}));
    EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT GROUP_CONCAT(codigo ORDER BY id) FROM ibpt")),
              QVariant(QStringLiteral("NEW0,NEW1,NEW2")));
}

TEST_F(LocalTaxTableTest, AMissingIbptIsAClearError)
{
    // Without ibpt the run fails with the server's own message, naming the database, and creates
    // no copy table.
    dbs->exec(dbs->local(), QStringLiteral("DROP TABLE ibpt"));
    read(dataLines(1));
    try {
        LocalTaxTable(*local).replaceContents(reader, {});
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Table '%1.ibpt' doesn't exist").arg(dbs->local()));
    }
    EXPECT_EQ(tableNames(*dbs), (QStringList{QStringLiteral("configuracao")}));
}

TEST_F(LocalTaxTableTest, OldTableIsCreatedOnceAndNeverChanged)
{
    LocalTaxTable table(*local);
    // A second call must not fail or change the table the first call created.
    table.createOldTable();
    table.createOldTable();
    const QString created = tableDefinition(*dbs, QStringLiteral("ibpt_old"));
    EXPECT_TRUE(created.contains(QStringLiteral("`Codigo` varchar(15) DEFAULT NULL"))) << created.toStdString();
    EXPECT_TRUE(created.contains(QStringLiteral("`vigenciainicio` varchar(50) DEFAULT NULL"))) << created.toStdString();
    EXPECT_TRUE(created.contains(QStringLiteral("`ativa` varchar(1) DEFAULT NULL"))) << created.toStdString();
    EXPECT_TRUE(created.contains(QStringLiteral("ENGINE=MyISAM DEFAULT CHARSET=latin1"))) << created.toStdString();
    EXPECT_TRUE(created.contains(QStringLiteral("ROW_FORMAT=REDUNDANT"))) << created.toStdString();

    // A store's own ibpt_old, of another shape and with rows, stays as it is.
    dbs->exec(dbs->local(), QStringLiteral("DROP TABLE ibpt_old"));
    // A table of another shape, holding a row, under the same name. Neither createOldTable nor a
    // fill may touch it.
    dbs->exec(dbs->local(), QStringLiteral("CREATE TABLE ibpt_old (outra INT) ENGINE=InnoDB"));
    dbs->exec(dbs->local(), QStringLiteral("INSERT INTO ibpt_old VALUES (42)"));
    const QString own = tableDefinition(*dbs, QStringLiteral("ibpt_old"));
    table.createOldTable();
    read(dataLines(2));
    table.replaceContents(reader, {});
    EXPECT_EQ(tableDefinition(*dbs, QStringLiteral("ibpt_old")), own);
    EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT GROUP_CONCAT(outra) FROM ibpt_old")),
              QVariant(QStringLiteral("42")));
}

TEST_F(LocalTaxTableTest, TextsArriveIntactWhateverTheyHoldAndTheSessionsSqlMode)
{
    // The texts hold quotes, backslashes, statement delimiters, CR, LF, tab, C1 control characters
    // and an empty text. Each must be stored exactly as given.
    const QStringList texts = {
        QStringLiteral("O'Brien"),
        QStringLiteral("C:\\pasta\\"),
        QStringLiteral("\"aspas\""),
        QStringLiteral("'); DROP TABLE ibpt; --"),
        QStringLiteral("\\'"),
        QStringLiteral("linha\r\nnova\ttab"),
        QStringLiteral("\u0081\u008D\u008F\u0090\u009D"),
        QString(),
    };
    TIBPTaxRegistros records;
    for (const QString& text : texts) {
        TIBPTaxRegistro& r = records.New();
        // Cut to 15 beforehand, because codigo keeps at most 15 bytes and the comparison below
        // expects the cut text.
        r.NCM = text.left(15);
        r.Excecao = text;
        r.Descricao = text;
    }
    // The header key also holds a quote and a backslash, so header values go through the same
    // test. The version and source are empty.
    const IbptHeaderColumns header = IbptRowMapping::headerColumns(0, 0, QStringLiteral("k'\\"), {}, {});
    // NO_BACKSLASH_ESCAPES changes what a backslash means inside string literals, and ANSI_QUOTES
    // turns double quotes into identifier quotes. The same rows must arrive under the default mode
    // and under these two, which are quoted because they contain a comma.
    for (const QString& mode : {QStringLiteral("DEFAULT"), QStringLiteral("'NO_BACKSLASH_ESCAPES,ANSI_QUOTES'")}) {
        SCOPED_TRACE(mode.toStdString());
        local->exec(QStringLiteral("SET SESSION sql_mode = ") + mode);
        // The records overload takes the header columns directly, without reading a file.
        LocalTaxTable(*local).replaceContents(records, header, {});
        const QList<IbptRow> rows = storedRows(*dbs);
        ASSERT_EQ(rows.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_EQ((QStringList{rows[i].codigo, rows[i].ex, rows[i].descricao, rows[i].chave}),
                      (QStringList{texts[i].left(15), texts[i], texts[i], QStringLiteral("k'\\")}));
        }
        // An empty text is an empty string in the table, not NULL.
        EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT COUNT(*) FROM ibpt WHERE ex = '' AND versao = ''")),
                  QVariant(1));
    }
}

// A handler that throws mid-fill must leave the program's session with autocommit on, ibpt
// readable with its two old rows, and no copy table.
TEST_F(LocalTaxTableTest, AFailingProgressHandlerLeavesTheSessionAsItWas)
{
    fillOldRows(*dbs, 2);
    read(dataLines(5));
    LocalTaxTable table(*local);
    table.setBatchRows(2);
    EXPECT_THROW(table.replaceContents(reader, [](int) { throw Exception(QStringLiteral("stop")); }), Exception);
    // No table lock and no open transaction are left on the program's connection.
    QSqlQuery autocommit = local->exec(QStringLiteral("SELECT @@autocommit"));
    ASSERT_TRUE(autocommit.next());
    EXPECT_EQ(autocommit.value(0).toInt(), 1);
    QSqlQuery count = local->exec(QStringLiteral("SELECT COUNT(*) FROM ibpt"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 2);
    EXPECT_EQ(tableNames(*dbs), (QStringList{QStringLiteral("configuracao"), QStringLiteral("ibpt")}));
}
