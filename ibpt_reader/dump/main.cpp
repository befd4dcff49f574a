// SPDX-License-Identifier: GPL-3.0-or-later
// ibpt-dump FILE: reads FILE with the table reader and prints one JSON object
// with the result, the header values, the records and the line reports.
#include "ibpt_reader/IBPTax.h"
#include "ibpt_reader/dump/JsonWriter.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    // QCoreApplication::arguments below needs this instance; it gives the file name decoded as Qt
    // decodes argv.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: ibpt-dump FILE\n", stderr);
        // A missing or extra argument exits with 2 before anything is read.
        return 2;
    }

    TIBPTax reader;
    std::vector<std::pair<QString, QString>> reports;
    // Reports arrive while AbrirTabela runs, before any output, so they are kept and printed after
    // the records.
    reader.OnErroImportacao = [&reports](const QString& linha, const QString& erro) {
        reports.emplace_back(linha, erro);
    };
    // ok stays empty when AbrirTabela raises, and then prints as null; only Exception is caught,
    // any other exception ends the program.
    std::optional<bool> ok;
    std::optional<QString> error;
    try {
        ok = reader.AbrirTabela(args.at(1));
    } catch (const Exception& e) {
        error = e.message();
    }

    // The JSON is written even after an error, with whatever header values and records the reader
    // holds then. The destructor of out flushes the last bytes when main returns.
    JsonWriter out(stdout);
    out.raw("{\"ok\": ").raw(!ok ? "null" : *ok ? "true" : "false");
    out.raw(", \"error\": ");
    if (error)
        out.string(*error);
    else
        out.raw("null");
    out.raw(", \"header\": {\"VigenciaInicio\": ").number(reader.VigenciaInicio());
    out.raw(", \"VigenciaFim\": ").number(reader.VigenciaFim());
    out.raw(", \"ChaveArquivo\": ").string(reader.ChaveArquivo());
    out.raw(", \"VersaoArquivo\": ").string(reader.VersaoArquivo());
    out.raw(", \"Fonte\": ").string(reader.Fonte());
    out.raw("}, \"records\": [");
    const TIBPTaxRegistros& itens = reader.Itens();
    for (int i = 0; i < itens.Count(); ++i) {
        const TIBPTaxRegistro& r = itens[i];
        out.raw(i ? ",\n  " : "\n  ");
        out.raw("{\"NCM\": ").string(r.NCM);
        out.raw(", \"Excecao\": ").string(r.Excecao);
        // The enum goes through number as a double, so tabela 1 prints as 1.
        out.raw(", \"Tabela\": ").number(r.Tabela);
        out.raw(", \"Descricao\": ").string(r.Descricao);
        out.raw(", \"FederalNacional\": ").number(r.FederalNacional);
        out.raw(", \"FederalImportado\": ").number(r.FederalImportado);
        out.raw(", \"Estadual\": ").number(r.Estadual);
        out.raw(", \"Municipal\": ").number(r.Municipal);
        out.raw("}");
    }
    out.raw("], \"reports\": [");
    for (std::size_t i = 0; i < reports.size(); ++i) {
        out.raw(i ? ",\n  [" : "\n  [").string(reports[i].first).raw(", ").string(reports[i].second).raw("]");
    }
    out.raw("]}\n");
    // The exit code is 0 whether or not the table was read; the outcome is in the JSON.
    return 0;
}
