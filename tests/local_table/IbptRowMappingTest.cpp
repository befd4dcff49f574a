// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/IbptRowMapping.h"
#include "ibpt_reader/IBPTax.h"
#include "tests/local_table/LocalTableTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Sets only the code, exception, table kind and description; the cases that need rates assign them
// on the result, as the first test does.
TIBPTaxRegistro record(QString ncm, QString excecao, TIBPTaxTabela tabela, QString descricao)
{
    TIBPTaxRegistro r;
    r.NCM = std::move(ncm);
    r.Excecao = std::move(excecao);
    r.Tabela = tabela;
    r.Descricao = std::move(descricao);
    return r;
}

// 45311 is 20/01/2024 and 45351 is 29/02/2024 in the OLE form.
const IbptHeaderColumns kHeader = IbptRowMapping::headerColumns(45311, 45351.75, QStringLiteral("24F470"),
                                                                QStringLiteral("24.1.A"), QStringLiteral("IBPT"));

} // namespace

// Compares the whole IbptRow at once, so a value landing in the wrong column fails here. tabNBS
// comes out as tipo 1, the header dates become dd/MM/yyyy text and datavenc is the end date as a
// QDate. The .75 of the end date is dropped, so it is still 29/02/2024. ativa "S" and uf "RJ" are
// in neither the record nor the header, so mapRow supplies them itself.
TEST(IbptRowMapping, FillsEverySixteenColumns)
{
    TIBPTaxRegistro r = record(QStringLiteral("01012100"), QStringLiteral("01"), tabNBS, QStringLiteral("Cavalos"));
    r.FederalNacional = 13.45;
    r.FederalImportado = 15.45;
    r.Estadual = 18;
    r.Municipal = 0.1 + 0.2; // not a short decimal: must pass unchanged
    IbptRow expected;
    expected.codigo = QStringLiteral("01012100");
    expected.ex = QStringLiteral("01");
    expected.tipo = 1;
    expected.descricao = QStringLiteral("Cavalos");
    expected.vigenciainicio = QStringLiteral("20/01/2024");
    expected.vigenciafim = QStringLiteral("29/02/2024");
    expected.chave = QStringLiteral("24F470");
    expected.versao = QStringLiteral("24.1.A");
    expected.fonte = QStringLiteral("IBPT");
    expected.nacionalfederal = 13.45;
    expected.importadosfederal = 15.45;
    expected.estadual = 18;
    expected.municipal = 0.1 + 0.2;
    expected.ativa = QStringLiteral("S");
    expected.uf = QStringLiteral("RJ");
    expected.datavenc = QDate(2024, 2, 29);
    EXPECT_EQ(IbptRowMapping::mapRow(r, kHeader), expected);
}

// Each limit counts Windows-1252 bytes, not UTF-16 units: 15 for codigo, 50 for ex and 500 for
// descricao.
TEST(IbptRowMapping, RecordTextsAreWindows1252CutToTheColumnWidthInBytes)
{
    struct Case
    {
        const char* name;
        TIBPTaxRegistro in;
        QString codigo, ex, descricao;
        int tipo;
    };
    const QString x600 = QString(600, u'x');
    // Worked cases. "𝄞" is two UTF-16 units yet becomes a single '?'. In the last width case the
    // leading "ç" takes one byte, so 1 + 499 x fill the 500. Tipo 3 and 255 pass through unchanged
    // even though they name no enumerator.
    const Case cases[] = {
        {"codigo cut to 15",
         record(QStringLiteral("0101210012345678901"), {}, tabNCM, {}),
         QStringLiteral("010121001234567"),
         {},
         {},
         0},
        // "€" and "ç" are one byte each in Windows-1252, so 15 characters still fit.
        {"euro and cedilla are one byte each",
         record(QStringLiteral("€ç3456789012345678"), {}, tabNCM, {}),
         QStringLiteral("€ç3456789012345"),
         {},
         {},
         0},
        {"outside the code page becomes ?",
         record(QStringLiteral("a中b"), {}, tabNCM, QStringLiteral("x𝄞y")),
         QStringLiteral("a?b"),
         {},
         QStringLiteral("x?y"),
         0},
        {"ends at NUL",
         record(QStringLiteral("12\u0000"
                               "34"),
                QStringLiteral("ab\u0000cd"), tabNCM, QStringLiteral("\u0000z")),
         QStringLiteral("12"), QStringLiteral("ab"), QString(), 0},
        {"ex cut to 50, descricao to 500",
         record({}, x600, tabNCM, QStringLiteral("ç") + x600),
         {},
         QString(50, u'x'),
         QStringLiteral("ç") + QString(499, u'x'),
         0},
        {"tipo 3 kept", record({}, {}, TIBPTaxTabela(3), {}), {}, {}, {}, 3},
        {"tipo 255 kept", record({}, {}, TIBPTaxTabela(255), {}), {}, {}, {}, 255},
    };
    // The three texts are compared as one list, so a failure prints all three side by side through
    // the PrintTo overloads.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IbptRow row = IbptRowMapping::mapRow(c.in, kHeader);
        EXPECT_EQ((QStringList{row.codigo, row.ex, row.descricao}), (QStringList{c.codigo, c.ex, c.descricao}));
        EXPECT_EQ(row.tipo, c.tipo);
    }
}

// A zero date maps to 30/12/1899, which is day zero of the OLE form. A fraction is cut off, not
// rounded: 45311.99 stays on 20/01/2024. Header texts follow the same rules as record texts: at
// most 50 bytes ("€" plus 49 x), and they end at the first NUL ("a\0b" gives "a").
TEST(IbptRowMapping, HeaderColumns)
{
    struct Case
    {
        const char* name;
        IbptHeaderColumns in;
        IbptHeaderColumns expected;
    };
    const QString x60 = QString(60, u'x');
    const Case cases[] = {
        {"no dates give 30/12/1899",
         IbptRowMapping::headerColumns(0, 0, QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("f")),
         {QStringLiteral("30/12/1899"), QStringLiteral("30/12/1899"), QStringLiteral("k"), QStringLiteral("v"),
          QStringLiteral("f"), QDate(1899, 12, 30)}},
        {"time of day dropped, texts cut to 50",
         IbptRowMapping::headerColumns(45311.99, 45351.5, x60, QStringLiteral("€") + x60, QStringLiteral("a\u0000b")),
         {QStringLiteral("20/01/2024"), QStringLiteral("29/02/2024"), QString(50, u'x'),
          QStringLiteral("€") + QString(49, u'x'), QStringLiteral("a"), QDate(2024, 2, 29)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inputs were mapped when the array was built, so this compares two finished
        // IbptHeaderColumns with their own operator==.
        EXPECT_EQ(c.in, c.expected);
    }
}
