// SPDX-License-Identifier: GPL-3.0-or-later
// The figures the reader counts beside its records, which the import checks
// before it lets a table replace the store's.
#include "tests/ibpt_reader/ReaderTestSupport.h"

// Lets gtest print a failed figures comparison field by field; the labels follow the order in
// which the cases below list the five values.
void PrintTo(const ReadFigures& f, std::ostream* os)
{
    *os << "{fallback " << f.recordsWithFallback << ", rejected " << f.rejectedLines << ", title " << f.titleFields
        << ", last line " << f.lastLineIndex << " with " << f.lastLineFields << "}";
}

namespace {

// Builds a data line of 13 fields, eight of its own and the five of kTail, to match the 13 columns
// of kTitle; it ends without a line break, so a case can cut it or end the text on it.
QString good(const QString& code)
{
    return code + QStringLiteral(";;0;\"Produto\";4.20;6.20;18.00;0.00;") + kTail;
}

} // namespace

TEST_F(ReaderTest, CountsFallbacksRejectedLinesAndTheShapeOfTheLastLine)
{
    struct Case
    {
        const char* name;
        QString text;
        int records;
        ReadFigures figures;
    };
    const QString title = kTitle + QStringLiteral("\r\n");
    // The cut lines counted as rejected split into 4 and 6 fields, while chopping 5 characters off
    // the source still leaves 13 and keeps record 2. An empty line ends reading, so a cut line
    // after it is neither rejected nor last. Two junk lines give a fallback count of 2, so the
    // count is per record, not per field. A title with no ';' has 1 field and a record is still
    // read after it.
    const Case cases[] = {
        {"a whole table", title + good("1") + "\r\n" + good("2") + "\r\n", 2, {0, 0, 13, 2, 13}},
        {"cut inside a quoted description",
         title + good("1") + "\r\n" + good("2") + "\r\n3;;0;\"Prod",
         2,
         {0, 1, 13, 3, 4}},
        {"cut after a delimiter", title + good("1") + "\r\n4;;0;\"Produto\";4.20;", 1, {0, 1, 13, 2, 6}},
        {"cut inside the source, the last field",
         title + good("1") + "\r\n" + good("2").chopped(5),
         2,
         {0, 0, 13, 2, 13}},
        {"an empty line ends the table before a cut line",
         title + good("1") + "\r\n\r\n3;;0;\"Pro",
         1,
         {0, 0, 13, 1, 13}},
        {"junk in every field",
         title + "@@;@@;@@;@@;@@;@@;@@;@@;@@;@@;@@;@@311;@@\r\n" + "x;y;z;w;v;u;t;s;r;q;p;o;n\r\n",
         2,
         {2, 0, 13, 2, 13}},
        {"a rate that is no number, and empty rates that are no fallback",
         title + good("1") + "\r\n2;;0;\"P\";abc;6.20;18.00;0.00;" + kTail + "\r\n3;;0;\"P\";;;;;" + kTail + "\r\n",
         3,
         {1, 0, 13, 3, 13}},
        {"a validity date that names no day counts against line 1's record",
         title + "1;;0;\"P\";1;1;1;1;31/02/2024;30/04/2024;K;V;F\r\n" + good("2") + "\r\n",
         2,
         {1, 0, 13, 2, 13}},
        {"a free-text title", QStringLiteral("Tabela IBPT\r\n") + good("1") + "\r\n", 1, {0, 0, 1, 1, 13}},
        {"only the title", title, 0, {0, 0, 13, -1, 0}},
        {"only rejected lines", title + "a;b;;d\r\nsem separador\r\n", 0, {0, 2, 13, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One reader reads every case from a file of the same name, rewritten each time, so each
        // expectation also shows that a new read replaces the previous figures.
        reader.AbrirTabela(write(QStringLiteral("t.csv"), c.text.toLatin1()));
        EXPECT_EQ(reader.Itens().Count(), c.records);
        EXPECT_EQ(reader.Figures(), c.figures);
    }
}

// A read that fails before it clears anything leaves the figures with the
// records they describe.
TEST_F(ReaderTest, FiguresStayWithTheRecordsTheyDescribe)
{
    const QString title = kTitle + QStringLiteral("\r\n");
    reader.AbrirTabela(write(QStringLiteral("t.csv"), (title + good("1") + "\r\n2;;x;\"P\"").toLatin1()));
    const ReadFigures first{0, 1, 13, 2, 4};
    EXPECT_EQ(reader.Figures(), first);
    EXPECT_THROW(reader.AbrirTabela(dir.filePath(QStringLiteral("missing.csv"))), EIBPTax);
    EXPECT_THROW(reader.AbrirTabela(write(QStringLiteral("empty.csv"), {})), EIBPTax);
    EXPECT_EQ(reader.Figures(), first);
}
