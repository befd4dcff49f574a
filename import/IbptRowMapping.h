// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>

class TIBPTax;
class TIBPTaxRegistro;

// The values of one row of the store's `ibpt`, already in the form its 8-bit
// columns keep: every text is what a Windows-1252 column of its width gives
// back, so what is bound is exactly what is stored.
struct IbptRow
{
    QString codigo;
    QString ex;
    int tipo = 0;
    QString descricao;
    QString vigenciainicio;
    QString vigenciafim;
    QString chave;
    QString versao;
    QString fonte;
    double nacionalfederal = 0;
    double importadosfederal = 0;
    double estadual = 0;
    double municipal = 0;
    QString ativa;
    QString uf;
    QDate datavenc;

    bool operator==(const IbptRow&) const = default;
};

// The columns taken from the table's header values: the same for every row of
// one import, so they are converted once.
struct IbptHeaderColumns
{
    QString vigenciainicio;
    QString vigenciafim;
    QString chave;
    QString versao;
    QString fonte;
    QDate datavenc;

    bool operator==(const IbptHeaderColumns&) const = default;
};

// How a record of the table file becomes a row of `ibpt`.
namespace IbptRowMapping {

inline constexpr int kCodigoWidth = 15;
inline constexpr int kExWidth = 50;
inline constexpr int kDescricaoWidth = 500;
inline constexpr int kHeaderTextWidth = 50;

IbptHeaderColumns headerColumns(double vigenciaInicio, double vigenciaFim, const QString& chave, const QString& versao,
                                const QString& fonte);
IbptHeaderColumns headerColumns(const TIBPTax& reader);

IbptRow mapRow(const TIBPTaxRegistro& record, const IbptHeaderColumns& header);

} // namespace IbptRowMapping
