// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// Kind of code in column 2 of the table. Stored as 8 bits: the file may carry
// any whole number there and the record keeps its lowest byte unchecked.
enum TIBPTaxTabela : quint8 { tabNCM = 0, tabNBS = 1, tabLST = 2 };

// One accepted data line of the table file.
class TIBPTaxRegistro
{
public:
    TIBPTaxTabela Tabela = tabNCM;
    QString Excecao;
    QString NCM;
    QString Descricao;
    double Estadual = 0;
    double FederalNacional = 0;
    double FederalImportado = 0;
    double Municipal = 0;
};
