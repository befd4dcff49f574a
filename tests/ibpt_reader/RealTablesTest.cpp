// SPDX-License-Identifier: GPL-3.0-or-later
// The reader on the published tables, when they are at hand. The values below
// were read off the files by eye.
#include "tests/ibpt_reader/ReaderTestSupport.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace {

struct RealTable
{
    const char* file;
    Rec chope;        // record 1365
    double atum;      // FederalImportado of record 163
    double irrigacao; // Municipal of record 11056
    double obras;     // Municipal of the last record
};

} // namespace

TEST(RealTables, ReadsThePublishedTables)
{
    const RealTable tables[] = {
        {"TabelaIBPTaxMG24.1.A.csv", {"22030000", "01", 0, "Chope", 15.99, 28.33, 23, 0}, 21.05, 2.81, 2.91},
        {"TabelaIBPTaxSP24.1.A.csv", {"22030000", "01", 0, "Chope", 14.17, 19.10, 22, 0}, 17.03, 4.33, 4.07},
    };
    const QDir data(TestPaths::realDataDir());
    if (!data.exists())
        GTEST_SKIP() << "real tables not found in " << data.path().toStdString() << " (set IBPT_REAL_DATA_DIR)";
    for (const RealTable& t : tables) {
        SCOPED_TRACE(t.file);
        const QString path = data.filePath(QString::fromLatin1(t.file));
        if (!QFileInfo::exists(path)) {
            std::cout << "[ SKIPPED  ] real table not found: " << path.toStdString() << " (set IBPT_REAL_DATA_DIR)"
                      << std::endl;
            continue;
        }
        TIBPTax reader;
        int reported = 0;
        reader.OnErroImportacao = [&reported](const QString&, const QString&) { ++reported; };
        ASSERT_TRUE(reader.AbrirTabela(path));
        EXPECT_EQ(reported, 0);
        EXPECT_EQ(reader.Arquivo().size(), 12098);
        const std::vector<Rec> all = records(reader);
        ASSERT_EQ(all.size(), 12097u);
        std::map<int, int> perTabela;
        for (const Rec& r : all)
            ++perTabela[r.Tabela];
        EXPECT_EQ(perTabela, (std::map<int, int>{{0, 11039}, {1, 860}, {2, 198}}));

        EXPECT_EQ(reader.VigenciaInicio(), 45311); // 20/01/2024
        EXPECT_EQ(reader.VigenciaFim(), 45351);    // 29/02/2024
        EXPECT_EQ(reader.ChaveArquivo(), "24F470");
        EXPECT_EQ(reader.VersaoArquivo(), "24.1.A");
        EXPECT_EQ(reader.Fonte(), "IBPT/empresometro.com.br");

        EXPECT_EQ(all.front(), (Rec{"00000000", "", 0, "PRODUTO NAO ESPECIFICADO NA LISTA DE NCM", 7.85, 9.85, 18, 0}));
        EXPECT_EQ(all[1].Excecao, "0"); // written "0 " in the file
        EXPECT_EQ(all[1365], t.chope);
        // 0x85 in the file is the ellipsis of Windows-1252.
        EXPECT_EQ(all[163].Descricao, QStringLiteral("Atuns azuis (thunnus thinnus (\u2026)"));
        EXPECT_EQ(all[163].FederalImportado, t.atum);
        // Trailing no-break spaces are not blanks to the reader.
        EXPECT_EQ(all[11056].Descricao, QStringLiteral("Servicos de construcao de sistemas de irrigacao\u00a0\u00a0"));
        EXPECT_EQ(all[11056].Tabela, tabNBS);
        EXPECT_EQ(all[11056].Municipal, t.irrigacao);
        EXPECT_EQ(all.back(), (Rec{"4001", "", 2, "Obras de arte sob encomenda.", 13.45, 15.45, 0, t.obras}));
    }
}
