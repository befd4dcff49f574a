// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/IBPTax.h"

#include "ibpt_reader/FieldSplitter.h"
#include "ibpt_reader/TableFile.h"
#include "ibpt_reader/TableText.h"
#include "ibpt_reader/ValueConversions.h"

#include <QFileInfo>

using namespace ValueConversions;

namespace {

constexpr qsizetype kColunas = 13;

QString mensagemEmBranco(qsizetype linha)
{
    return QStringLiteral("Linha %1: Registro inválido, registro em branco!").arg(linha);
}

QString mensagemColunas(qsizetype linha, qsizetype colunas)
{
    return QStringLiteral("Linha %1: Registro inválido, quantidade de colunas \"%2\" diferente do esperado \"%3\"!")
        .arg(linha)
        .arg(colunas)
        .arg(kColunas);
}

// The line with its first "Ex" (quoted) turned into the bare letters: IBPT has
// shipped descriptions that quote the word Ex inside a quoted field, which
// breaks the field in two.
QStringView repararEx(const QString& linha, QString& buffer)
{
    static constexpr QStringView quotedEx = u"\"Ex\"";
    const qsizetype at = linha.indexOf(quotedEx);
    if (at < 0)
        return linha;
    buffer = linha;
    buffer.replace(at, quotedEx.size(), QStringLiteral("Ex"));
    return buffer;
}

} // namespace

bool TIBPTax::AbrirTabela(const QString& AFileName)
{
    if (!TableText::trimmed(AFileName).isEmpty()) {
        const QFileInfo info(AFileName);
        if (!info.exists() || info.isDir())
            throw EIBPTax(QStringLiteral("Arquivo informado \"%1\" não encontrando!").arg(AFileName));
        // Decoded into a fresh list first, so an unreadable file leaves the old lines in place.
        QStringList lines = TableText::decodeLines(TableFile::readAll(AFileName));
        FArquivo = std::move(lines);
        InterpretarTabela();
    } else if (FArquivo.isEmpty()) {
        throw EIBPTax(QStringLiteral("URL para download da tabela IBPT não foi informada!"));
    }
    return FItens.Count() > 0;
}

int TIBPTax::InterpretarTabela()
{
    if (FArquivo.isEmpty())
        throw EIBPTax(QStringLiteral("Arquivo de itens não foi baixado!"));

    FVersaoArquivo.clear();
    FFonte.clear();
    FChaveArquivo.clear();
    FVigenciaFim = 0;
    FVigenciaInicio = 0;
    FItens.Clear();
    FFigures = {};

    // One splitter, and with it one field list, serves every line.
    FieldSplitter campos;
    campos.split(TableText::trimmed(FArquivo.at(0)));
    FFigures.titleFields = campos.count();
    // A validity date that fell back counts against the record of line 1.
    bool datasComFallback = false;
    if (FArquivo.size() > 1) {
        campos.split(FArquivo.at(1));
        if (campos.count() == kColunas) {
            FVigenciaInicio = ConverterData(campos.field(8), &datasComFallback);
            FVigenciaFim = ConverterData(campos.field(9), &datasComFallback);
            FChaveArquivo = campos.field(10).toString();
            FVersaoArquivo = campos.field(11).toString();
            FFonte = campos.field(12).toString();
        }
    }

    QString reparada;
    for (qsizetype i = 1; i < FArquivo.size(); ++i) {
        const QString& linha = FArquivo.at(i);
        campos.split(TableText::trimmed(linha));
        if (campos.count() != kColunas)
            campos.split(repararEx(linha, reparada));
        if (campos.count() == 0)
            break;
        FFigures.lastLineIndex = i;
        FFigures.lastLineFields = campos.count();
        // Without a column 2 there is nothing for the blank test to look at; such a
        // line is as wrong as any other count.
        if (campos.count() < 3) {
            ++FFigures.rejectedLines;
            ReportarErro(linha, mensagemColunas(i, campos.count()));
            continue;
        }
        const QStringView tipo = TableText::trimmed(campos.field(2));
        if (tipo.isEmpty()) {
            ++FFigures.rejectedLines;
            ReportarErro(linha, mensagemEmBranco(i));
            continue;
        }
        if (campos.count() != kColunas) {
            ++FFigures.rejectedLines;
            ReportarErro(linha, mensagemColunas(i, campos.count()));
            continue;
        }
        TIBPTaxRegistro& registro = FItens.New();
        registro.NCM = TableText::trimmed(campos.field(0)).toString();
        registro.Excecao = TableText::trimmed(campos.field(1)).toString();
        const std::optional<qint32> tabela = ConverterInteiro(tipo);
        if (!tabela) {
            // The record stays as far as it was filled, with its defaults.
            ++FFigures.recordsWithFallback;
            ReportarErro(linha, QStringLiteral("Linha %1: ").arg(i + 1) + MensagemInteiroInvalido(tipo));
            continue;
        }
        registro.Tabela = static_cast<TIBPTaxTabela>(static_cast<quint8>(*tabela & 0xFF));
        registro.Descricao = TableText::trimmed(campos.field(3)).toString();
        bool fallback = i == 1 && datasComFallback;
        registro.FederalNacional = ConverterNumero(campos.field(4), &fallback);
        registro.FederalImportado = ConverterNumero(campos.field(5), &fallback);
        registro.Estadual = ConverterNumero(campos.field(6), &fallback);
        registro.Municipal = ConverterNumero(campos.field(7), &fallback);
        if (fallback)
            ++FFigures.recordsWithFallback;
    }
    return FItens.Count();
}

void TIBPTax::ReportarErro(const QString& ALinha, const QString& AErro) const
{
    if (OnErroImportacao)
        OnErroImportacao(ALinha, AErro);
}
