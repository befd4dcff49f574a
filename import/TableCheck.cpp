// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/TableCheck.h"

#include "ibpt_reader/IBPTax.h"
#include "platform/core/OleDate.h"
#include "platform/core/RegionalFormats.h"

#include <algorithm>

namespace {

// The reader's table has 13 columns; a title with more (a trailing delimiter,
// say) must not make whole data lines look cut.
constexpr qsizetype kColumns = 13;

QString refusal(const QString& what)
{
    return QStringLiteral("Tabela recusada: ") + what + QStringLiteral(". A tabela ibpt não foi alterada.");
}

// Two decimals with a comma: a share of 0.0125 gives "1,25%" and kMaxFallbackShare gives "1,00%".
QString percent(double share)
{
    return QString::number(share * 100, 'f', 2).replace(u'.', u',') + u'%';
}

} // namespace

TableCheck::Table TableCheck::Table::of(const TIBPTax& reader, const QString& file)
{
    return {file, reader.Itens().Count(), reader.VigenciaFim(), reader.Figures()};
}

// The rules are tried in order and the first broken one is the verdict, so a file with no record
// is reported as NoRecord even when its last line is also cut.
TableCheck::Verdict TableCheck::judge(const Table& table, const StoreTableFigures& store)
{
    const QString file = u'"' + table.file + u'"';
    const ReadFigures& f = table.figures;
    if (table.records <= 0)
        return {Rule::NoRecord,
                refusal(QStringLiteral("o arquivo %1 não tem nenhum registro válido (%2 linhas rejeitadas)")
                            .arg(file)
                            .arg(f.rejectedLines))};

    // A title with 15 fields (trailing delimiters) asks for 13 of the last line, and a title with
    // 10 asks for 10; the message still names the title's own count.
    const qsizetype expectedFields = std::min(f.titleFields, kColumns);
    // A negative lastLineIndex skips this rule.
    if (f.lastLineIndex >= 0 && f.lastLineFields < expectedFields)
        return {Rule::CutLastLine,
                refusal(QStringLiteral("a última linha do arquivo %1 (linha %2) tem %3 campos e o cabeçalho tem %4; "
                                       "o arquivo está cortado")
                            .arg(file)
                            .arg(f.lastLineIndex + 1)
                            .arg(f.lastLineFields)
                            .arg(f.titleFields))};

    // records is above zero here, so the division is defined: 12 fallbacks in 1000 records give
    // 0.012, which is above 0.01 and so refused.
    const double share = double(f.recordsWithFallback) / table.records;
    if (share > kMaxFallbackShare)
        return {Rule::Fallbacks, refusal(QStringLiteral("%1 de %2 registros do arquivo %3 (%4) têm tipo, alíquota ou "
                                                        "data ilegível; o limite é %5")
                                             .arg(f.recordsWithFallback)
                                             .arg(table.records)
                                             .arg(file, percent(share), percent(kMaxFallbackShare)))};

    // A zero VigenciaFim counts as no date and is not converted.
    const QDate end = table.vigenciaFim == 0 ? QDate() : OleDate::toDate(table.vigenciaFim);
    if (!end.isValid())
        return {Rule::NoValidityEnd,
                refusal(QStringLiteral("o arquivo %1 não tem data de fim de vigência válida").arg(file))};

    // Only a store table that has rows and a dated earliest row can make the file not newer; an
    // end equal to that date is refused as well.
    if (store.rows > 0 && store.earliestDatavenc.isValid() && end <= store.earliestDatavenc)
        return {Rule::NotNewer, refusal(QStringLiteral("a vigência do arquivo %1 termina em %2, não depois da tabela "
                                                       "ibpt atual, que vence em %3")
                                            .arg(file, RegionalFormats::shortDate(end),
                                                 RegionalFormats::shortDate(store.earliestDatavenc)))};

    // The rule applies only from 1000 store rows: against 3000 rows, 1499 records are refused
    // (2998 < 3000) and 1500 pass. The qint64 cast keeps the doubling from overflowing int.
    if (store.rows >= kShrinkCheckRows && qint64(table.records) * 2 < store.rows)
        return {Rule::Shrunk, refusal(QStringLiteral("o arquivo %1 tem %2 registros, menos da metade dos %3 da tabela "
                                                     "ibpt atual")
                                          .arg(file)
                                          .arg(table.records)
                                          .arg(store.rows))};
    // A default Verdict: Rule::None with an empty message.
    return {};
}
