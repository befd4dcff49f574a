// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/import_run/RunTableFile.h"

#include "platform/core/AnsiText.h"

QByteArray dataLine(const QString& code, int tipo, const QString& description)
{
    // One record in the header's thirteen columns, with fixed rates, validity 01/02/2025 to
    // 31/03/2025, and the description quoted because it may hold a semicolon.
    return AnsiText::encode(
        QStringLiteral(
            "%1;;%2;\"%3\";4.20;12.50;18.00;0.00;01/02/2025;31/03/2025;A1B2C3;25.1.B;IBPT/empresometro.com.br")
            .arg(code)
            .arg(tipo)
            .arg(description));
}

QByteArray tableFile(int records, const QString& version)
{
    QByteArray out = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                     "vigenciafim;chave;versao;fonte\r\n";
    for (int i = 0; i < records; ++i) {
        // Record i gets code 10000000 + i and tipo i % 3, so four records give tipos 0, 1, 2, 0.
        QByteArray line =
            dataLine(QStringLiteral("%1").arg(10000000 + i), i % 3, QStringLiteral("Produto ação; nº %1").arg(i));
        // The version is put in after encoding, by replacing the default's bytes, so it should be
        // Latin-1 text.
        line.replace("25.1.B", version.toLatin1());
        out += line + "\r\n";
    }
    return out;
}
