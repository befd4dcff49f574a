// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/local_table/StoredRowDump.h"

#include <QFile>
#include <QSqlQuery>

#include <bit>
#include <stdexcept>

namespace StoredRowDump {

namespace {

// The server writes a double as the shortest text that reads back as the same
// double, so parsing that text gives its bits.
QString doubleBits(const QVariant& text)
{
    // A NULL column gives the same "NULL" text as plain(), so a NULL double and a NULL text look
    // alike in the dump.
    if (text.isNull())
        return QStringLiteral("NULL");
    bool ok = false;
    const double value = text.toString().toDouble(&ok);
    // Text that does not parse keeps its own form behind a "?", so the line still shows the stored
    // value and still differs from any parsed one.
    if (!ok)
        return QStringLiteral("?") + text.toString();
    // The 64 bits become 16 upper-case hex digits, zero-padded on the left: 1.0 gives
    // 3FF0000000000000 and -0.0 gives 8000000000000000, so two values that print alike but differ
    // in bits still differ here.
    return QString::number(std::bit_cast<quint64>(value), 16).rightJustified(16, u'0').toUpper();
}

QString plain(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("NULL") : value.toString();
}

} // namespace

QStringList lines(ScratchDatabases& dbs, const QString& table)
{
    QSqlQuery q = dbs.exec(
        dbs.local(),
        QStringLiteral("SELECT id, HEX(codigo), HEX(ex), tipo, HEX(descricao), CAST(nacionalfederal AS CHAR), "
                       "CAST(importadosfederal AS CHAR), CAST(estadual AS CHAR), CAST(municipal AS CHAR), "
                       "HEX(vigenciainicio), HEX(vigenciafim), HEX(chave), HEX(versao), HEX(fonte), HEX(Ativa), "
                       "HEX(uf), CAST(datavenc AS CHAR) FROM `%1` ORDER BY id")
            .arg(table));
    QStringList out;
    while (q.next()) {
        QStringList fields;
        // The 17 columns follow the SELECT above, and indexes 5 to 8 are the four doubles cast to
        // CHAR. A change to the SELECT must move this count and this range with it.
        for (int c = 0; c < 17; ++c)
            fields.append(c >= 5 && c <= 8 ? doubleBits(q.value(c)) : plain(q.value(c)));
        out.append(fields.join(u'\t'));
    }
    return out;
}

QStringList readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    // fromLatin1 maps each byte to one character, so no byte of the file is lost. The loop below
    // drops the empty strings left by trailing newlines.
    QStringList out = QString::fromLatin1(file.readAll()).split(u'\n');
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace StoredRowDump
