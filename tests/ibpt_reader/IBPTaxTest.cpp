// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ibpt_reader/ReaderTestSupport.h"

#include <QDir>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Builds a Latin-1 table file: the title line, then the data lines, each ended by CRLF.
QByteArray table(const QStringList& dataLines)
{
    return (kTitle + QStringLiteral("\r\n") + dataLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
        .toLatin1();
}

// Completes the first eight columns of a data line with kTail, the columns after the rates.
QString line(const QString& head)
{
    return head + u';' + kTail;
}

// What the reader must make of tabela-pequena.csv, in file order; the descriptions keep their ';'
// and quote characters, and column 2 takes the values 0, 1 and 2.
const std::vector<Rec> kPequena = {
    {"01012100", "", 0, "Cavalos reprodutores de raça pura", 4.2, 6.2, 18, 0},
    {"22030000", "01", 0, "Cervejas de malte; em garrafas", 11.5, 13.5, 20, 0},
    {"73181500", "", 0, "Parafusos \"sextavados\" de aço", 7.85, 9.85, 12, 0},
    {"73182200", "", 0, "Arruelas Ex 10 de aço", 7.85, 9.85, 12, 0},
    {"101062100", "", 1, "Serviços de construção de sistemas de irrigação", 13.45, 15.45, 0, 2.81},
    {"01.01", "", 2, "Análise e desenvolvimento de sistemas", 13.45, 15.45, 0, 4.19},
};

void expectHeaderOfPequena(const TIBPTax& reader)
{
    EXPECT_EQ(reader.VigenciaInicio(), 45352); // 01/03/2024
    EXPECT_EQ(reader.VigenciaFim(), 45412);    // 30/04/2024
    EXPECT_EQ(reader.ChaveArquivo(), "A1B2C3");
    EXPECT_EQ(reader.VersaoArquivo(), "24.2.A");
    EXPECT_EQ(reader.Fonte(), "IBPT/empresometro.com.br");
}

// After a failed or headerless read all five header values are zero or empty.
void expectHeaderCleared(const TIBPTax& reader)
{
    EXPECT_EQ(reader.VigenciaInicio(), 0);
    EXPECT_EQ(reader.VigenciaFim(), 0);
    EXPECT_EQ(reader.ChaveArquivo(), "");
    EXPECT_EQ(reader.VersaoArquivo(), "");
    EXPECT_EQ(reader.Fonte(), "");
}

} // namespace

TEST_F(ReaderTest, ReadsHeaderAndEveryRecordOfATable)
{
    EXPECT_TRUE(reader.AbrirTabela(fixture("tabela-pequena.csv")));
    EXPECT_EQ(records(reader), kPequena);
    expectHeaderOfPequena(reader);
    // Arquivo holds every line of the file, the title included: 7 lines for 6 records.
    EXPECT_EQ(reader.Arquivo().size(), 7);
    EXPECT_TRUE(reports.empty());
    // An index that is negative or equal to the count throws EArgumentOutOfRange.
    EXPECT_THROW(reader.Itens().Items(-1), EArgumentOutOfRange);
    EXPECT_THROW(reader.Itens()[6], EArgumentOutOfRange);
}

TEST_F(ReaderTest, ReadsTheSameTableInEveryEncoding)
{
    // The same content in UTF-8 with a BOM and in UTF-16 in both byte orders; the title must come
    // out unchanged, so the BOM is not part of it.
    for (const char* name :
         {"tabela-pequena-utf8-bom.csv", "tabela-pequena-utf16le.csv", "tabela-pequena-utf16be.csv"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(reader.AbrirTabela(fixture(QString::fromLatin1(name))));
        EXPECT_EQ(records(reader), kPequena);
        expectHeaderOfPequena(reader);
        EXPECT_EQ(reader.Arquivo().at(0), kTitle);
    }
}

TEST_F(ReaderTest, ReportsBadLinesWithTheirNumbersAndStopsAtAnEmptyLine)
{
    EXPECT_TRUE(reader.AbrirTabela(fixture("linhas-com-erro.csv")));
    const QStringList& lines = reader.Arquivo();
    const auto colunas = [](int linha, int n) {
        return QStringLiteral("Linha %1: Registro inválido, quantidade de colunas \"%2\" diferente do esperado \"13\"!")
            .arg(linha)
            .arg(n);
    };
    const auto branco = [](int linha) {
        return QStringLiteral("Linha %1: Registro inválido, registro em branco!").arg(linha);
    };
    // The lines that are reported are missing from the records, and an empty or blank line counts
    // as a blank record.
    const std::vector<Report> expected = {
        {lines.at(2), branco(2)},
        {lines.at(3), colunas(3, 12)},
        {lines.at(4), QStringLiteral("Linha 5: 'x' is not a valid integer value")},
        {lines.at(6), colunas(6, 1)},
        {lines.at(7), colunas(7, 1)},
        {lines.at(8), branco(8)},
    };
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(lines.at(6), "   "); // reported as loaded, untrimmed
    // The line after the empty one (index 10) is never read.
    const std::vector<Rec> kept = {
        {"01012100", "", 0, "Cavalos", 4.2, 6.2, 18, 0},
        {"01022000", "01", 0, "", 0, 0, 0, 0}, // half-filled by the failed column 2
        {"01031000", "", 0, "Suínos", 4.2, 6.2, 18, 0},
    };
    EXPECT_EQ(records(reader), kept);
}

TEST_F(ReaderTest, KeepsTheLowestByteOfColumnTwo)
{
    // Column 2 keeps the lowest byte of the integer: 256 gives 0, -1 gives 255, the $-prefixed hex
    // 1FF gives 255 and 0x10 gives 16; a value beyond 32-bit int range or a non-number is
    // reported, and its record still comes out with 0.
    const QStringList data = {line("1;;2;\"a\";1;1;1;1"),          line("2;;3;\"a\";1;1;1;1"),
                              line("3;;256;\"a\";1;1;1;1"),        line("4;;-1;\"a\";1;1;1;1"),
                              line("5;;$1FF;\"a\";1;1;1;1"),       line("6;;0x10;\"a\";1;1;1;1"),
                              line("7;;2147483648;\"a\";1;1;1;1"), line("8;; x ;\"a\";1;1;1;1")};
    EXPECT_TRUE(reader.AbrirTabela(write("tipos.csv", table(data))));
    std::vector<std::pair<QString, int>> got;
    for (const Rec& r : records(reader))
        got.emplace_back(r.NCM, r.Tabela);
    const std::vector<std::pair<QString, int>> expected = {{"1", 2},   {"2", 3},  {"3", 0}, {"4", 255},
                                                           {"5", 255}, {"6", 16}, {"7", 0}, {"8", 0}};
    EXPECT_EQ(got, expected);
    const std::vector<Report> expectedReports = {
        {data.at(6), "Linha 8: '2147483648' is not a valid integer value"},
        {data.at(7), "Linha 9: 'x' is not a valid integer value"},
    };
    EXPECT_EQ(reports, expectedReports);
}

TEST_F(ReaderTest, TakesHeaderOnlyFromAnUnrepairedLineOneOfThirteenFields)
{
    struct Case
    {
        const char* name;
        QString line1;
        int records;
    };
    // A first line with 12 or 14 fields, or one that has 13 only after the quote repair, gives no
    // header values; the repaired line still counts as a record, which gives 2 records, while the
    // others do not.
    const Case cases[] = {
        // 14 fields until the repair: a record, but no header values
        {"quoted Ex", line("73182200;;0;\"Arruelas \"Ex\" 10\";1;1;1;1"), 2},
        {"12 fields", QStringLiteral("1;;0;\"a\";1;1;1;1;01/03/2024;30/04/2024;A1B2C3;24.2.A"), 1},
        {"14 fields", line("1;;0;\"a\";1;1;1;1") + QStringLiteral(";extra"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        ASSERT_TRUE(reader.AbrirTabela(write("cabecalho.csv", table({c.line1, line("2;;0;\"b\";1;1;1;1")}))));
        EXPECT_EQ(reader.Itens().Count(), c.records);
        expectHeaderCleared(reader);
    }
    // Taken as split: trailing blanks stay, a blank after a delimiter does not.
    ASSERT_TRUE(reader.AbrirTabela(
        write("cabecalho.csv", table({"1;;0;\"a\";1;1;1;1;01/03/2024 ;30/04/2024; A1B2C3 ;24.2.A;Fonte\t"}))));
    EXPECT_EQ(reader.VigenciaInicio(), 45352);
    EXPECT_EQ(reader.ChaveArquivo(), "A1B2C3 ");
    EXPECT_EQ(reader.Fonte(), "Fonte\t");
}

TEST_F(ReaderTest, GivesFalseWithoutRecordsAndClearsTheFormerRead)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        std::vector<Report> reports;
        bool header = false;
    };
    const QString blank = line("1;;;\"a\";1;1;1;1");
    const Case cases[] = {
        {"title only", kTitle.toLatin1() + "\r\n", {}},
        {"title only, no break", kTitle.toLatin1(), {}},
        {"empty line 1", kTitle.toLatin1() + "\r\n\r\n" + line("1;;0;\"a\";1;1;1;1").toLatin1(), {}},
        {"blank column 2", table({blank}), {{blank, "Linha 1: Registro inválido, registro em branco!"}}, true},
        {"title that looks like data", table({}).replace(kTitle.toLatin1(), line("1;;0;\"a\";1;1;1;1").toLatin1()), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful read comes first, so each case also shows that a false result clears the
        // records it replaces.
        ASSERT_TRUE(reader.AbrirTabela(fixture("tabela-pequena.csv")));
        reports.clear();
        EXPECT_FALSE(reader.AbrirTabela(write("vazia.csv", c.bytes)));
        EXPECT_EQ(reader.Itens().Count(), 0);
        if (c.header)
            EXPECT_EQ(reader.VersaoArquivo(), "24.2.A");
        else
            expectHeaderCleared(reader);
        EXPECT_EQ(reports, c.reports);
        // Removed before the next case writes a file of the same name.
        QFile::remove(dir.filePath("vazia.csv"));
    }
}

TEST_F(ReaderTest, ASecondReadThatFailsKeepsTheRecordsOfTheFirst)
{
    ASSERT_TRUE(reader.AbrirTabela(fixture("tabela-pequena.csv")));
    const QStringList firstLines = reader.Arquivo();

    const QString missing = dir.filePath("falta.csv");
    try {
        // A missing file throws EIBPTax and changes nothing: lines, records and header stay those
        // of the first read.
        reader.AbrirTabela(missing);
        ADD_FAILURE() << "no exception";
    } catch (const EIBPTax& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo informado \"%1\" não encontrando!").arg(missing));
    }
    EXPECT_EQ(reader.Arquivo(), firstLines);
    EXPECT_EQ(records(reader), kPequena);
    expectHeaderOfPequena(reader);

    // A folder is no file.
    EXPECT_THROW(reader.AbrirTabela(dir.path()), EIBPTax);

    try {
        // An empty file throws as well, but it clears Arquivo, while the records and the header
        // stay.
        reader.AbrirTabela(write("vazia.csv", {}));
        ADD_FAILURE() << "no exception";
    } catch (const EIBPTax& e) {
        EXPECT_EQ(e.message(), "Arquivo de itens não foi baixado!");
    }
    EXPECT_TRUE(reader.Arquivo().isEmpty());
    EXPECT_EQ(records(reader), kPequena);
    expectHeaderOfPequena(reader);
}

TEST_F(ReaderTest, AnEmptyNameReadsNothingAgain)
{
    try {
        // A name of blanks only throws, while an empty QString returns true and keeps the previous
        // records.
        reader.AbrirTabela(QStringLiteral(" \t"));
        ADD_FAILURE() << "no exception";
    } catch (const EIBPTax& e) {
        EXPECT_EQ(e.message(), "URL para download da tabela IBPT não foi informada!");
    }
    ASSERT_TRUE(reader.AbrirTabela(fixture("tabela-pequena.csv")));
    EXPECT_TRUE(reader.AbrirTabela(QString()));
    EXPECT_EQ(records(reader), kPequena);
}

// A file that exists but cannot be opened or read: the error names the file and
// the system's reason, and the reader still holds the former read.
TEST_F(ReaderTest, AnUnreadableFileRaisesAFileErrorAndChangesNothing)
{
    ASSERT_TRUE(reader.AbrirTabela(fixture("tabela-pequena.csv")));
    const QStringList firstLines = reader.Arquivo();

    // A socket cannot be opened as a file, even by root.
    const QString socketPath = dir.filePath("tabela.sock");
    // Creates a Unix socket bound to a path in the temporary folder; the path must be shorter than
    // sun_path, and the zero-initialised address supplies the terminating zero.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    ASSERT_LT(native.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case
    {
        QString path;
        QString prefix;
    };
    const Case cases[] = {
        {socketPath, QStringLiteral("Cannot open file \"%1\". ").arg(socketPath)},
        // Opens, but reading fails (address 0 of the process is never mapped).
        {QStringLiteral("/proc/self/mem"), QStringLiteral("Cannot read file \"/proc/self/mem\". ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            reader.AbrirTabela(c.path);
            ADD_FAILURE() << "no exception";
        } catch (const EFileError& e) {
            // The message names the path and then carries the system's reason, checked only by its
            // being longer than the prefix.
            EXPECT_TRUE(e.message().startsWith(c.prefix)) << e.message().toStdString();
            EXPECT_GT(e.message().size(), c.prefix.size()) << "no reason given";
        }
        // After either failure the reader still holds the lines, records and header of the earlier
        // read.
        EXPECT_EQ(reader.Arquivo(), firstLines);
        EXPECT_EQ(records(reader), kPequena);
        expectHeaderOfPequena(reader);
    }
    ::close(fd);
}
