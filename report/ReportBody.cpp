// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ReportBody.h"

#include "platform/core/RegionalFormats.h"

#include <utility>

QStringList reportBodyLines(const ReportValues& values, const QDateTime& now)
{
    QStringList lines{
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QString(),
        QStringLiteral("  <meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">"),
        QStringLiteral("</head>"),
        QStringLiteral("<body text=\"#000000\" bgcolor=\"#FFFFFF\">"),
        QString(),
        QStringLiteral("<p><b>A/C.: GERENCIA</b></p>"),
        QStringLiteral("<p><b>Informações de Tabela Ibpt Atualizada ") + RegionalFormats::shortDate(now.date()) +
            QStringLiteral(" na Hora: ") + RegionalFormats::longTime(now.time()) + QStringLiteral(" Versão: ") +
            values.versaoArquivo + QStringLiteral("</b></p>"),
        QStringLiteral("<table>"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td colspan='2'>"),
        QStringLiteral("<table>"),
    };
    // The order here is the row order of the table, each caption paired with its value.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Hora Inicio : "), values.startTime},
        {QStringLiteral("Hora Final : "), values.endTime},
        {QStringLiteral("Tempo Gasto : "), values.elapsed},
        {QStringLiteral("Inicio : "), values.totalRecords},
        {QStringLiteral("Final : "), values.lastIndex},
        {QStringLiteral("Local : "), values.localIdentity},
        {QStringLiteral("......: "), QStringLiteral("Att, Qor Sistemas ")},
    };
    // Only the first row gets the grey background; all later rows are white.
    bool first = true;
    for (const auto& [caption, value] : rows) {
        // Each row adds eight lines: row start, header open, caption, header close, cell open,
        // value, cell close and row end. Seven rows give 56 lines.
        lines << (first ? QStringLiteral("<tr style='background-color:#D3D3D3;'>")
                        : QStringLiteral("<tr style='background-color:#FFFFFF;'>"))
              << QStringLiteral("<th align='left'>") << caption << QStringLiteral("</th>")
              << QStringLiteral("<td align='Right'>") << value << QStringLiteral("</td>") << QStringLiteral("</tr>");
        first = false;
    }
    // Only the inner table is closed. These five closing lines, the last one empty, bring the
    // total to 13 + 56 + 5 = 74.
    lines << QStringLiteral("</table>") << QStringLiteral("<br />") << QStringLiteral("</body>")
          << QStringLiteral("</html>") << QString();
    return lines;
}
