// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ibpt_reader/ReaderTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Runs the ibpt-dump tool on one file and parses its stdout as JSON; a run longer than 30 s or a
// nonzero exit code records a failure with stderr and returns an empty object, so the expectations
// that follow fail without crashing.
QJsonObject dump(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral(IBPT_DUMP_PATH), {file});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ibpt-dump failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    // A parse error is reported, but the object, empty in that case, is still returned.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

} // namespace

TEST_F(ReaderTest, DumpPrintsWhatTheReaderMakesOfAFile)
{
    const QJsonObject out = dump(fixture("linhas-com-erro.csv"));
    // A successful read gives ok true and error null.
    EXPECT_EQ(out.value("ok"), QJsonValue(true));
    EXPECT_EQ(out.value("error"), QJsonValue(QJsonValue::Null));
    // The header dates come out as the reader's day numbers, the same values IBPTaxTest expects
    // for 01/03/2024 and 30/04/2024.
    EXPECT_EQ(out.value("header").toObject(), (QJsonObject{{"VigenciaInicio", 45352},
                                                           {"VigenciaFim", 45412},
                                                           {"ChaveArquivo", "A1B2C3"},
                                                           {"VersaoArquivo", "24.2.A"},
                                                           {"Fonte", "IBPT/empresometro.com.br"}}));
    const QJsonArray records = out.value("records").toArray();
    // Three records are kept and six lines are reported; each report is an array of the raw line
    // and its message.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(2).toObject(), (QJsonObject{{"NCM", "01031000"},
                                                     {"Excecao", ""},
                                                     {"Tabela", 0},
                                                     {"Descricao", QStringLiteral("Suínos")},
                                                     {"FederalNacional", 4.2},
                                                     {"FederalImportado", 6.2},
                                                     {"Estadual", 18},
                                                     {"Municipal", 0}}));
    const QJsonArray reports = out.value("reports").toArray();
    ASSERT_EQ(reports.size(), 6);
    // The reported line keeps its blanks around x, exactly as it stood in the file.
    EXPECT_EQ(reports.at(2).toArray(),
              (QJsonArray{QStringLiteral("01022000;01; x ;\"Búfalos\";4.20;6.20;18.00;0.00;") + kTail,
                          "Linha 5: 'x' is not a valid integer value"}));
}

TEST_F(ReaderTest, DumpShowsAWholeFileErrorAndRoundTripsNumbers)
{
    const QJsonObject missing = dump(dir.filePath("falta.csv"));
    // A missing file gives ok null rather than false, the reader's error message and an empty
    // record list.
    EXPECT_EQ(missing.value("ok"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(missing.value("error").toString(),
              QStringLiteral("Arquivo informado \"%1\" não encontrando!").arg(dir.filePath("falta.csv")));
    EXPECT_EQ(missing.value("records").toArray().size(), 0);

    // 0.1 + 0.2 style values must read back as the very same double.
    const QJsonObject exact = dump(write("exata.csv", (kTitle +
                                                       QStringLiteral("\r\n1;;0;\"a\";0.30000000000000004;"
                                                                      "1e-7;12345678.9;1,5e300;") +
                                                       kTail + QStringLiteral("\r\n"))
                                                          .toLatin1()));
    const QJsonObject r = exact.value("records").toArray().at(0).toObject();
    EXPECT_EQ(r.value("FederalNacional").toDouble(), 0.30000000000000004);
    EXPECT_EQ(r.value("FederalImportado").toDouble(), 1e-7);
    EXPECT_EQ(r.value("Estadual").toDouble(), 12345678.9);
    EXPECT_EQ(r.value("Municipal").toDouble(), 1.5e300);
}
