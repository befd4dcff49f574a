// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ibpt_reader/IBPTax.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

// Failures print text, not bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A record as plain comparable values, so tests compare whole records and a
// failure prints every field.
struct Rec
{
    QString NCM;
    QString Excecao;
    int Tabela = 0;
    QString Descricao;
    double FederalNacional = 0;
    double FederalImportado = 0;
    double Estadual = 0;
    double Municipal = 0;
    bool operator==(const Rec&) const = default;
};
void PrintTo(const Rec& rec, std::ostream* os);

std::vector<Rec> records(const TIBPTax& reader);

using Report = std::pair<QString, QString>;

// A fresh folder per test, fixtures copied into it, and a reader whose line
// reports are collected.
class ReaderTest : public ::testing::Test
{
protected:
    ReaderTest();

    QString fixture(const QString& name);
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir dir;
    TIBPTax reader;
    std::vector<Report> reports;
};

// The closing columns every data line of the fixtures carries.
inline const QString kTail = QStringLiteral("01/03/2024;30/04/2024;A1B2C3;24.2.A;IBPT/empresometro.com.br");
inline const QString kTitle = QStringLiteral(
    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;vigenciafim;"
    "chave;versao;fonte");
