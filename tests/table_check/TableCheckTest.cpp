// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/TableCheck.h"

#include "ibpt_reader/IBPTax.h"
#include "platform/core/OleDate.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Rule = TableCheck::Rule;

// Failures print text, not bytes.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The path put into every Table and expected back inside each refusal message.
const QString kFile = QStringLiteral("/p/ibpt/TabelaIBPTaxRJ.csv");

// Turns a calendar day into the OLE date number that vigenciaFim holds; a vigenciaFim of 0 is what
// the no-validity cases below use.
double ole(int y, int m, int d)
{
    return OleDate::fromDate(QDate(y, m, d));
}

// A whole table of `records` lines, valid to 30/04/2024, nothing unusual.
TableCheck::Table table(int records, int fallbacks = 0, double vigenciaFim = ole(2024, 4, 30))
{
    // The figures, as the messages read them, are records with a fallback, rejected lines, title
    // fields, a line count equal to records plus rejected lines, and last-line fields; here
    // nothing is rejected and title and last line both have 13 fields.
    return {kFile, records, vigenciaFim, {fallbacks, 0, 13, records, 13}};
}

TableCheck::Table cutTable(qsizetype lastFields)
{
    TableCheck::Table t = table(12096);
    t.figures = {0, 1, 13, 12097, lastFields};
    return t;
}

} // namespace

TEST(TableCheck, RefusesATableByEachRuleAndNamesItsFigures)
{
    // Default figures stand for an empty store: the rules on the file itself still refuse against
    // it (no record, cut, no validity end), while any whole table passes.
    const StoreTableFigures emptyStore;
    // 12097 rows with the earliest datavenc on 29/02/2024, the store most cases are judged
    // against.
    const StoreTableFigures store{12097, QDate(2024, 2, 29)};
    // Under 1000 rows, which the shrink rule leaves alone.
    const StoreTableFigures smallStore{999, QDate(2024, 2, 29)};
    const StoreTableFigures undatedStore{12097, QDate()}; // a row without datavenc comes first
    // Three lines, all rejected, leave no record, whatever the rejected count.
    TableCheck::Table rejectedOnly = table(0);
    rejectedOnly.figures = {0, 3, 1, 3, 1};
    // A one-field title, as a free-text first line would give, sets no expected width for the last
    // line.
    TableCheck::Table freeTitle = table(100);
    freeTitle.figures = {0, 0, 1, 100, 13};
    // A title one field wider than the 13-field last line is not taken as a cut.
    TableCheck::Table wideTitle = table(100);
    wideTitle.figures = {0, 0, 14, 100, 13};

    struct Case
    {
        const char* name;
        TableCheck::Table table;
        StoreTableFigures store;
        Rule rule;
        QString what; // the message between "Tabela recusada: " and ". A tabela ibpt não foi alterada."
    };
    // Fallbacks: 120 of 12000 is exactly 1,00% and passes, 121 is 1,008% shown as 1,01% and
    // refuses; junk everywhere is reported as fallbacks although its validity end is 0 as well.
    // Shrink: half of 12097 is 6048.5, so 6049 passes and 6048 refuses; 999 store rows may drop to
    // 1 record, 1000 may not drop to 499. Validity: ending on the store's earliest datavenc
    // refuses, one day later passes, and an undated store row turns the date rule off.
    const Case cases[] = {
        {"a whole newer table", table(12097), store, Rule::None, {}},
        {"any table into an empty store", table(5), emptyStore, Rule::None, {}},
        {"no record", rejectedOnly, store, Rule::NoRecord,
         QStringLiteral("o arquivo \"%1\" não tem nenhum registro válido (3 linhas rejeitadas)").arg(kFile)},
        {"no record, even into an empty store", table(0), emptyStore, Rule::NoRecord,
         QStringLiteral("o arquivo \"%1\" não tem nenhum registro válido (0 linhas rejeitadas)").arg(kFile)},
        {"cut inside the last line", cutTable(4), store, Rule::CutLastLine,
         QStringLiteral("a última linha do arquivo \"%1\" (linha 12098) tem 4 campos e o cabeçalho tem 13; o arquivo "
                        "está cortado")
             .arg(kFile)},
        {"cut right after a delimiter", cutTable(12), emptyStore, Rule::CutLastLine,
         QStringLiteral("a última linha do arquivo \"%1\" (linha 12098) tem 12 campos e o cabeçalho tem 13; o arquivo "
                        "está cortado")
             .arg(kFile)},
        {"a free-text title asks for no field count", freeTitle, emptyStore, Rule::None, {}},
        {"a title with a trailing delimiter", wideTitle, emptyStore, Rule::None, {}},
        {"1% of records with fallbacks is still a table", table(12000, 120), store, Rule::None, {}},
        {"just over 1%", table(12000, 121), store, Rule::Fallbacks,
         QStringLiteral("121 de 12000 registros do arquivo \"%1\" (1,01%) têm tipo, alíquota ou data ilegível; o "
                        "limite é 1,00%")
             .arg(kFile)},
        {"junk in every field", table(13000, 13000, 0), store, Rule::Fallbacks,
         QStringLiteral("13000 de 13000 registros do arquivo \"%1\" (100,00%) têm tipo, alíquota ou data ilegível; o "
                        "limite é 1,00%")
             .arg(kFile)},
        {"no validity end", table(12097, 0, 0), emptyStore, Rule::NoValidityEnd,
         QStringLiteral("o arquivo \"%1\" não tem data de fim de vigência válida").arg(kFile)},
        {"the same validity as the store's", table(12097, 0, ole(2024, 2, 29)), store, Rule::NotNewer,
         QStringLiteral("a vigência do arquivo \"%1\" termina em 29/02/2024, não depois da tabela ibpt atual, que "
                        "vence em 29/02/2024")
             .arg(kFile)},
        {"an older validity", table(12097, 0, ole(2023, 12, 31)), store, Rule::NotNewer,
         QStringLiteral("a vigência do arquivo \"%1\" termina em 31/12/2023, não depois da tabela ibpt atual, que "
                        "vence em 29/02/2024")
             .arg(kFile)},
        {"one day later", table(12097, 0, ole(2024, 3, 1)), store, Rule::None, {}},
        {"a store row without datavenc", table(12097, 0, ole(2023, 12, 31)), undatedStore, Rule::None, {}},
        {"half as many records", table(6049), store, Rule::None, {}},
        {"fewer than half", table(6048), store, Rule::Shrunk,
         QStringLiteral("o arquivo \"%1\" tem 6048 registros, menos da metade dos 12097 da tabela ibpt atual")
             .arg(kFile)},
        {"a small store table may shrink", table(1), smallStore, Rule::None, {}},
        {"a store table of 1000 rows may not",
         table(499),
         {1000, QDate(2024, 2, 29)},
         Rule::Shrunk,
         QStringLiteral("o arquivo \"%1\" tem 499 registros, menos da metade dos 1000 da tabela ibpt atual")
             .arg(kFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableCheck::Verdict verdict = TableCheck::judge(c.table, c.store);
        // An expected refusal is wrapped in the fixed prefix and suffix every refusal carries; a
        // passing case expects an empty message.
        const QString message = c.what.isEmpty() ? QString()
                                                 : QStringLiteral("Tabela recusada: ") + c.what +
                                                       QStringLiteral(". A tabela ibpt não foi alterada.");
        EXPECT_EQ(verdict.rule, c.rule);
        EXPECT_EQ(verdict.message, message);
        // refused() must agree with the rule: true exactly when it is not None.
        EXPECT_EQ(verdict.refused(), c.rule != Rule::None);
    }
}

// The same rules on small files as the reader sees them.
TEST(TableCheck, RefusesEachBrokenFixtureAsTheReaderReadsIt)
{
    // Two rows dated 29/02/2024: under the shrink threshold and before the small fixture's
    // validity end.
    const StoreTableFigures store{2, QDate(2024, 2, 29)};
    struct Case
    {
        const char* fixture;
        StoreTableFigures store;
        Rule rule;
    };
    // The small fixture's validity end falls after 29/02/2024 (passes) and no later than
    // 30/04/2024 (not newer), and against 1000 store rows it shrinks, so it holds fewer than 500
    // records.
    const Case cases[] = {
        {"ibpt_reader/tabela-pequena.csv", store, Rule::None},
        {"table_check/pagina-de-erro.csv", store, Rule::NoRecord},
        {"table_check/ultima-linha-cortada.csv", store, Rule::CutLastLine},
        {"table_check/valores-ilegiveis.csv", store, Rule::Fallbacks},
        {"table_check/sem-vigencia.csv", store, Rule::NoValidityEnd},
        {"ibpt_reader/tabela-pequena.csv", {2, QDate(2024, 4, 30)}, Rule::NotNewer},
        {"ibpt_reader/tabela-pequena.csv", {13, QDate(2024, 2, 29)}, Rule::None},
        {"ibpt_reader/tabela-pequena.csv", {1000, QDate(2024, 2, 29)}, Rule::Shrunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = TestPaths::data(QString::fromLatin1(c.fixture));
        TIBPTax reader;
        // Opening is not asserted here, unlike for the published tables: broken fixtures are
        // judged on whatever figures Table::of gets from the reader.
        reader.AbrirTabela(path);
        const TableCheck::Verdict verdict = TableCheck::judge(TableCheck::Table::of(reader, path), c.store);
        // The message is printed on failure to show which figures led to the wrong rule.
        EXPECT_EQ(verdict.rule, c.rule) << verdict.message.toStdString();
    }
}

// Every published table must pass: into an empty store, and over the table of
// the month before, as large as itself.
TEST(TableCheck, PassesThePublishedTables)
{
    const QDir data(TestPaths::realDataDir());
    // Sorted by name, so the printed figures come out in the same order on every run.
    const QStringList files = data.entryList({QStringLiteral("TabelaIBPTax*.csv")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "no real tables in " << data.path().toStdString() << " (set IBPT_REAL_DATA_DIR)";
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = data.filePath(name);
        TIBPTax reader;
        ASSERT_TRUE(reader.AbrirTabela(path));
        const TableCheck::Table table = TableCheck::Table::of(reader, path);
        // Figures are printed for every published table, passing or not, so the margin to each
        // limit can be read from the log.
        std::cout << "[ FIGURES  ] " << name.toStdString() << ": " << table.records << " records, "
                  << table.figures.recordsWithFallback << " with a fallback, " << table.figures.rejectedLines
                  << " rejected lines, last line " << table.figures.lastLineFields << " of "
                  << table.figures.titleFields << " fields, valid to "
                  << OleDate::toDate(table.vigenciaFim).toString(Qt::ISODate).toStdString() << std::endl;
        // Against an empty store only the rules on the file itself apply.
        EXPECT_EQ(TableCheck::judge(table, {}).message, QString());
        // A store of the table's own size never trips the shrink rule, and its fixed earliest
        // datavenc requires every published validity end to fall after 19/01/2024.
        EXPECT_EQ(TableCheck::judge(table, {table.records, QDate(2024, 1, 19)}).message, QString());
    }
}

// Tables from the project's generator, of a real table's size and of a small
// one, pass as well.
TEST(TableCheck, PassesGeneratedTables)
{
    // Generated files go into a temporary folder that is removed with dir.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        int rows;
        int seed;
    };
    // Two real-sized tables with different seeds, plus 1 and 250 rows, both under the 1000-row
    // shrink threshold.
    const Case cases[] = {{12097, 1}, {12097, 7}, {1, 3}, {250, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const QString path = dir.filePath(QStringLiteral("gerada-%1.csv").arg(c.seed));
        QProcess generator;
        // Runs the project's generator script with python3; if it cannot start, the wait below
        // fails.
        generator.start(QStringLiteral("python3"),
                        {TestPaths::sourceDir() + QStringLiteral("/scripts/generate-table"), QStringLiteral("--rows"),
                         QString::number(c.rows), QStringLiteral("--seed"), QString::number(c.seed),
                         QStringLiteral("--output"), path});
        // Up to 60 s for the generator; its stderr is shown when it exits with an error.
        ASSERT_TRUE(generator.waitForFinished(60000));
        ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
        TIBPTax reader;
        ASSERT_TRUE(reader.AbrirTabela(path));
        const TableCheck::Table table = TableCheck::Table::of(reader, path);
        EXPECT_EQ(table.records, c.rows);
        // A generated table must read with no fallback at all, not merely under the 1% limit.
        EXPECT_EQ(table.figures.recordsWithFallback, 0);
        EXPECT_EQ(TableCheck::judge(table, {}).message, QString());
        // A store of the same size whose earliest datavenc is 29/02/2024 must not refuse the
        // generated table.
        EXPECT_EQ(TableCheck::judge(table, {c.rows, QDate(2024, 2, 29)}).message, QString());
    }
}
