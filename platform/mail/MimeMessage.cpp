// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/MimeMessage.h"

#include "platform/core/AnsiText.h"
#include "platform/mail/MimeHeader.h"

#include <QLocale>
#include <QRandomGenerator>

namespace {

const QByteArray kCrLf = "\r\n";

// The three lines mail programs of every age read the priority from.
QList<QByteArray> priorityLines(MimeMessage::Priority p)
{
    // Normal breaks out so that the return after the switch also serves any value outside the
    // three enumerators.
    switch (p) {
    case MimeMessage::Priority::High:
        return {"Priority: urgent", "X-Priority: 1", "X-MSMAIL-Priority: High"};
    case MimeMessage::Priority::Low:
        return {"Priority: non-urgent", "X-Priority: 5", "X-MSMAIL-Priority: Low"};
    case MimeMessage::Priority::Normal:
        break;
    }
    return {"Priority: normal", "X-Priority: 3", "X-MSMAIL-Priority: Normal"};
}

// The To entries joined by ", ", folded between entries so a long list stays
// under the recommended line length.
QByteArray toHeader(const QList<MimeAddress>& to)
{
    QByteArray header = "To: ";
    // After a fold this points at the continuation line's leading space, so that space counts
    // toward the new line's length.
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < to.size(); ++i) {
        const QByteArray entry = to[i].headerText();
        if (i > 0) {
            const qsizetype lineLength = header.size() - lineStart;
            // Example: "To: " and a 40-character entry make 44; a second such entry gives 44 + 2 +
            // 40 = 86, over 78, so it is folded onto a new line. An empty list gives just "To: ".
            if (lineLength + 2 + entry.size() > 78) {
                header.append(",\r\n ");
                lineStart = header.size() - 1;
            } else {
                header.append(", ");
            }
        }
        header.append(entry);
    }
    return header;
}

// RFC 5322 date in English whatever the machine's language, e.g.
// "Sat, 12 Dec 2026 16:57:10 -0300".
QByteArray rfc5322Date(const QDateTime& date)
{
    const QLocale c = QLocale::c();
    // offsetFromUtc is in seconds; -10800 becomes -180 minutes, which prints as -0300.
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QString(offset < 0 ? u'-' : u'+') + QStringLiteral("%1%2")
                                                                 .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
                                                                 .arg(std::abs(offset) % 60, 2, 10, QChar(u'0'));
    // The C locale keeps the day and month names in English.
    return (c.toString(date, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& b : raw)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

} // namespace

QByteArray MimeMessage::toBytes() const
{
    const bool utf8 = charset == Charset::Utf8;
    QString text;
    for (const QString& line : bodyLines)
        text += line + QStringLiteral("\r\n");
    // The body bytes must be in the charset that the part's Content-Type names below, so both
    // follow the same flag.
    const QByteArray content = utf8 ? text.toUtf8() : AnsiText::encode(text);

    QList<QByteArray> lines;
    lines << "From: " + MimeAddress{fromName, fromAddress}.headerText();
    lines << toHeader(to);
    lines << "Subject: " + MimeHeader::unstructured(subject);
    lines << "Date: " + rfc5322Date(date);
    lines << priorityLines(priority);
    lines << "MIME-Version: 1.0";
    lines << "Message-ID: <" + messageId + '>';
    // The CR LF SP folds this header inside one list element; join then ends the line.
    lines << "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + '"';
    // The first empty line ends the header.
    lines << ""
          << "This is a multi-part message in MIME format."
          << "";
    lines << "--" + boundary;
    lines << QByteArray(isHtml ? "Content-Type: text/html; charset=" : "Content-Type: text/plain; charset=") +
                 (utf8 ? "UTF-8" : "windows-1252");
    lines << "Content-Transfer-Encoding: base64";
    lines << "Content-Disposition: inline";
    lines << QByteArray(isHtml ? "Content-Description: HTML text" : "Content-Description: Plain text");
    lines << "";
    lines << base64Lines(content);
    lines << ""
          << "--" + boundary + "--";
    return lines.join(kCrLf) + kCrLf;
}

QByteArray MimeMessage::newMessageId(const QString& fromAddress)
{
    QString domain = fromAddress.section(u'@', -1);
    // Without an '@', section returns the whole string, hence the separate check. A space or '>'
    // would break the bracketed id, so such a domain falls back to localhost.
    if (!fromAddress.contains(u'@') || domain.isEmpty() || !MimeHeader::isPlainAscii(domain) || domain.contains(u' ') ||
        domain.contains(u'>'))
        domain = QStringLiteral("localhost");
    return randomHex(12) + '.' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '@' + domain.toLatin1();
}

QByteArray MimeMessage::newBoundary()
{
    // "=_" cannot occur in base64 text, so the boundary never meets the content.
    return "=_ibpt_" + randomHex(12);
}

QByteArray MimeMessage::dataPayload(const QByteArray& message)
{
    QByteArray out;
    out.reserve(message.size() + 16);
    bool lineStart = true;
    for (char c : message) {
        // lineStart starts true, so a '.' that opens the message is doubled as well: "\r\n.x"
        // becomes "\r\n..x".
        if (lineStart && c == '.')
            out.append('.');
        out.append(c);
        lineStart = c == '\n';
    }
    // The terminator must begin a line; an empty message gives CR LF, then "." CR LF.
    if (!out.endsWith(kCrLf))
        out.append(kCrLf);
    return out.append(".\r\n");
}

QList<QByteArray> MimeMessage::base64Lines(const QByteArray& content, int width)
{
    const QByteArray encoded = content.toBase64();
    QList<QByteArray> lines;
    // The last line holds the remainder: 100 bytes make 136 base64 characters, split into lines of
    // 72 and 64. Empty content gives no lines.
    for (qsizetype i = 0; i < encoded.size(); i += width)
        lines.append(encoded.mid(i, width));
    return lines;
}
