// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ReportBody.h"
#include "tests/report/ReportMailFixture.h"

#include <gtest/gtest.h>

using ReportMailFixture::toStd;

TEST(ReportBody, IsTheFixedSeventyFourLines)
{
    const ReportValues v = ReportMailFixture::values();
    const QDateTime now = ReportMailFixture::now();

    // The first row opens with a grey background and every later row with a white one. Each row
    // takes eight lines.
    const QStringList rowOpeners{"<tr style='background-color:#D3D3D3;'>", "<tr style='background-color:#FFFFFF;'>"};
    const auto row = [&](bool first, const QString& caption, const QString& value) {
        return QStringList{rowOpeners[first ? 0 : 1],
                           "<th align='left'>",
                           caption,
                           "</th>",
                           "<td align='Right'>",
                           value,
                           "</td>",
                           "</tr>"};
    };
    // This opening block has 13 lines, so the first row starts at index 13.
    QStringList expected{
        "<html>",
        "<head>",
        "",
        "  <meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">",
        "</head>",
        "<body text=\"#000000\" bgcolor=\"#FFFFFF\">",
        "",
        "<p><b>A/C.: GERENCIA</b></p>",
        "<p><b>Informações de Tabela Ibpt Atualizada 05/03/2026 na Hora: 09:04:07 Versão: 24.1.A</b></p>",
        "<table>",
        "<tr>",
        "<td colspan='2'>",
        "<table>",
    };
    expected << row(true, "Hora Inicio : ", "14:02:11") << row(false, "Hora Final : ", "14:03:40")
             << row(false, "Tempo Gasto : ", "00:01:29") << row(false, "Inicio : ", "12873")
             << row(false, "Final : ", "12872") << row(false, "Local : ", "CAIXA01 - 192.168.0.10")
             << row(false, "......: ", "Att, Qor Sistemas ");
    // Thirteen opening lines, seven rows of eight (56) and these five closing lines, the last one
    // empty, make the 74.
    expected << "</table>"
             << "<br />"
             << "</body>"
             << "</html>"
             << "";

    const QStringList lines = reportBodyLines(v, now);
    EXPECT_EQ(lines.size(), 74);
    EXPECT_EQ(toStd(lines), toStd(expected));
}

TEST(ReportBody, OneRecordTableShowsOneAndZero)
{
    ReportValues v;
    v.totalRecords = "1";
    v.lastIndex = "0";
    const QStringList lines = reportBodyLines(v, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    // Row four starts at 13 + 3×8 = 37, with its caption at 39 and its value at 42. Row five
    // starts at 45, with its caption at 47 and its value at 50.
    EXPECT_EQ(lines[39].toStdString(), "Inicio : ");
    EXPECT_EQ(lines[42].toStdString(), "1");
    EXPECT_EQ(lines[47].toStdString(), "Final : ");
    EXPECT_EQ(lines[50].toStdString(), "0");
    // The date and time come from the QDateTime passed in, as dd/MM/yyyy and HH:mm:ss. With
    // versaoArquivo left unset, nothing follows "Versão: ".
    EXPECT_EQ(lines[8].toStdString(),
              "<p><b>Informações de Tabela Ibpt Atualizada 31/12/2026 na Hora: 23:59:59 Versão: </b></p>");
}
