// SPDX-License-Identifier: GPL-3.0-or-later
#include "IBPTax.h"

bool TIBPTax::AbrirTabela(const QString& AFileName)
{
    Q_UNUSED(AFileName);
    InterpretarTabela();
    return FItens.Count() > 0;
}

int TIBPTax::InterpretarTabela()
{
    return FItens.Count();
}

void TIBPTax::ReportarErro(const QString& ALinha, const QString& AErro) const
{
    if (OnErroImportacao)
        OnErroImportacao(ALinha, AErro);
}
