// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ibpt_reader/IBPTaxRegistros.h"
#include "ibpt_reader/ReadFigures.h"
#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>
#include <functional>

// Handler for a rejected or failed data line: the line as loaded and the message.
using TIBPTaxErroImportacao = std::function<void(const QString& ALinha, const QString& AErro)>;

// Whole-file failures of the table reader.
class EIBPTax : public Exception
{
public:
    using Exception::Exception;
};

// Reads an IBPT table file into its five header values and one record per
// accepted data line. Lenient by design: a bad data line is only reported
// through OnErroImportacao and passed over; whole-file problems raise.
class TIBPTax
{
public:
    TIBPTax() = default;
    TIBPTax(const TIBPTax&) = delete;
    TIBPTax& operator=(const TIBPTax&) = delete;

    // Loads and reads the named file; true when at least one record was read.
    bool AbrirTabela(const QString& AFileName);

    const QStringList& Arquivo() const { return FArquivo; }
    const TIBPTaxRegistros& Itens() const { return FItens; }
    double VigenciaInicio() const { return FVigenciaInicio; }
    double VigenciaFim() const { return FVigenciaFim; }
    const QString& ChaveArquivo() const { return FChaveArquivo; }
    const QString& VersaoArquivo() const { return FVersaoArquivo; }
    const QString& Fonte() const { return FFonte; }
    // What the last read met besides its records; cleared with them.
    const ReadFigures& Figures() const { return FFigures; }

    TIBPTaxErroImportacao OnErroImportacao;

private:
    int InterpretarTabela();
    void ReportarErro(const QString& ALinha, const QString& AErro) const;

    QStringList FArquivo;
    QString FChaveArquivo;
    QString FVersaoArquivo;
    TIBPTaxRegistros FItens;
    double FVigenciaFim = 0;
    double FVigenciaInicio = 0;
    QString FFonte;
    ReadFigures FFigures;
};
