// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/IbptRowMapping.h"

#include "ibpt_reader/IBPTax.h"
#include "platform/core/AnsiText.h"
#include "platform/core/OleDate.h"
#include "platform/core/RegionalFormats.h"

namespace {

// What AnsiText::fitColumn gives, without its two conversions and two
// allocations for the usual value: plain ASCII, no NUL, within the width,
// which the round trip through the code page leaves as it is.
QString fitColumn(const QString& text, qsizetype widthBytes)
{
    if (text.size() <= widthBytes) {
        const QChar* chars = text.constData();
        qsizetype i = 0;
        while (i < text.size() && chars[i].unicode() != 0 && chars[i].unicode() < 0x80)
            ++i;
        if (i == text.size())
            return text;
    }
    return AnsiText::fitColumn(text, widthBytes);
}

} // namespace

namespace IbptRowMapping {

IbptHeaderColumns headerColumns(double vigenciaInicio, double vigenciaFim, const QString& chave, const QString& versao,
                                const QString& fonte)
{
    IbptHeaderColumns columns;
    columns.vigenciainicio = RegionalFormats::shortDate(OleDate::toDate(vigenciaInicio));
    columns.vigenciafim = RegionalFormats::shortDate(OleDate::toDate(vigenciaFim));
    columns.chave = AnsiText::fitColumn(chave, kHeaderTextWidth);
    columns.versao = AnsiText::fitColumn(versao, kHeaderTextWidth);
    columns.fonte = AnsiText::fitColumn(fonte, kHeaderTextWidth);
    columns.datavenc = OleDate::toDate(vigenciaFim);
    return columns;
}

IbptHeaderColumns headerColumns(const TIBPTax& reader)
{
    return headerColumns(reader.VigenciaInicio(), reader.VigenciaFim(), reader.ChaveArquivo(), reader.VersaoArquivo(),
                         reader.Fonte());
}

IbptRow mapRow(const TIBPTaxRegistro& record, const IbptHeaderColumns& header)
{
    IbptRow row;
    row.codigo = fitColumn(record.NCM, kCodigoWidth);
    row.ex = fitColumn(record.Excecao, kExWidth);
    // Whatever 8-bit value the reader kept is stored as read, not only the three known kinds.
    row.tipo = static_cast<int>(record.Tabela);
    row.descricao = fitColumn(record.Descricao, kDescricaoWidth);
    row.vigenciainicio = header.vigenciainicio;
    row.vigenciafim = header.vigenciafim;
    row.chave = header.chave;
    row.versao = header.versao;
    row.fonte = header.fonte;
    row.nacionalfederal = record.FederalNacional;
    row.importadosfederal = record.FederalImportado;
    row.estadual = record.Estadual;
    row.municipal = record.Municipal;
    row.ativa = QStringLiteral("S");
    // Every row says RJ, whatever the store's own state: the only table fetched is RJ's.
    row.uf = QStringLiteral("RJ");
    row.datavenc = header.datavenc;
    return row;
}

} // namespace IbptRowMapping
