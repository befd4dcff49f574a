// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/MimeHeader.h"

#include <QList>

#include <cctype>

namespace {

constexpr int kMaxEncodedWord = 75;
const QByteArray kWordStart = "=?UTF-8?Q?";
const QByteArray kWordEnd = "?=";

// Q encoding as allowed in a phrase (RFC 2047, 5 (3)), which is also safe in
// unstructured text: letters, digits and a few symbols stay, space becomes
// '_', everything else =XX.
QByteArray qEncode(const QByteArray& utf8)
{
    QByteArray out;
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 0x80)
            out.append(c);
        else if (c == '!' || c == '*' || c == '+' || c == '-' || c == '/')
            out.append(c);
        else if (c == ' ')
            out.append('_');
        else
            out.append('=').append(QByteArray::number(u, 16).rightJustified(2, '0').toUpper());
    }
    return out;
}

} // namespace

namespace MimeHeader {

bool isPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

QByteArray encodedWords(const QString& text)
{
    const int room = kMaxEncodedWord - int(kWordStart.size() + kWordEnd.size());
    QList<QByteArray> words;
    QByteArray current;
    // Encode character by character so no UTF-8 sequence is split between words.
    for (char32_t cp : text.toUcs4()) {
        const QByteArray piece = qEncode(QString::fromUcs4(&cp, 1).toUtf8());
        if (current.size() + piece.size() > room) {
            words.append(current);
            current.clear();
        }
        current.append(piece);
    }
    words.append(current);
    QByteArray out;
    for (const QByteArray& w : words) {
        if (!out.isEmpty())
            out.append("\r\n ");
        out.append(kWordStart).append(w).append(kWordEnd);
    }
    return out;
}

QByteArray unstructured(const QString& text)
{
    return isPlainAscii(text) ? text.toLatin1() : encodedWords(text);
}

QByteArray phrase(const QString& displayName)
{
    if (!isPlainAscii(displayName))
        return encodedWords(displayName);
    QByteArray quoted = "\"";
    for (QChar c : displayName) {
        if (c == u'"' || c == u'\\')
            quoted.append('\\');
        quoted.append(static_cast<char>(c.unicode()));
    }
    return quoted.append('"');
}

} // namespace MimeHeader
