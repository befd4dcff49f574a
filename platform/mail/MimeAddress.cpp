// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/MimeAddress.h"

#include "platform/mail/MimeHeader.h"

namespace {

// Positions of sep outside double quotes.
QList<qsizetype> separatorsOutsideQuotes(const QString& text, QChar sep)
{
    QList<qsizetype> at;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == sep && !quoted)
            at.append(i);
    }
    return at;
}

// A piece written "Name <address>" keeps its name; otherwise the whole piece
// is the address, as the envelope rule takes it.
MimeAddress parsePiece(const QString& piece)
{
    // Control characters anywhere keep the piece whole, so that the address
    // check refuses it rather than a name swallowing injected lines.
    for (QChar c : piece)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {QString(), piece};
    const qsizetype open = piece.indexOf(u'<');
    const qsizetype close = open < 0 ? -1 : piece.indexOf(u'>', open);
    if (open < 0 || close < 0)
        return {QString(), piece};
    QString name = piece.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    const QString rest = piece.mid(close + 1).trimmed();
    // Text after the closing bracket means the piece is not a mailbox; keep it
    // whole so the address check refuses it instead of silently dropping text.
    if (!rest.isEmpty())
        return {QString(), piece};
    return {name, piece.mid(open + 1, close - open - 1)};
}

} // namespace

QList<MimeAddress> MimeAddress::fromSettings(const QString& address, const QString& displayName)
{
    if (!displayName.trimmed().isEmpty())
        return {MimeAddress{displayName, address}};
    const QString text = address.trimmed();
    for (QChar sep : {u';', u',', u'|'}) {
        const QList<qsizetype> at = separatorsOutsideQuotes(text, sep);
        if (at.isEmpty())
            continue;
        QList<MimeAddress> entries;
        qsizetype from = 0;
        for (qsizetype i = 0; i <= at.size(); ++i) {
            const qsizetype to = i < at.size() ? at[i] : text.size();
            const QString piece = text.mid(from, to - from).trimmed();
            if (!piece.isEmpty())
                entries.append(parsePiece(piece));
            from = to + 1;
        }
        return entries;
    }
    return {parsePiece(text)};
}

QByteArray MimeAddress::headerText() const
{
    const QByteArray mailbox = address.toUtf8();
    if (displayName.trimmed().isEmpty())
        return mailbox;
    return MimeHeader::phrase(displayName) + " <" + mailbox + '>';
}

QString MimeAddress::rejectionReason(const QString& address)
{
    if (address.contains(u'\r') || address.contains(u'\n'))
        return QStringLiteral("line breaks are not allowed in an address");
    if (address.contains(u'<') || address.contains(u'>'))
        return QStringLiteral("angle brackets are not allowed in an address");
    for (QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("control characters are not allowed in an address");
    return QString();
}
