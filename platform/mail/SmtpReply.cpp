// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/SmtpReply.h"

#include <cctype>

namespace {

// Returns the text of every line after the first with its four-character "ddd-" or "ddd " prefix
// cut off and trimmed, so "250-SIZE 35882577" gives "SIZE 35882577"; a one-line reply gives an
// empty list.
QStringList ehloWords(const SmtpReply& reply)
{
    QStringList words;
    // The first line is the server's greeting of the client, not a keyword.
    for (qsizetype i = 1; i < reply.lines.size(); ++i)
        words.append(reply.lines[i].mid(4).trimmed());
    return words;
}

} // namespace

bool SmtpReply::offers(const QString& keyword) const
{
    // Only the first space-separated word is compared, case-insensitively: "AUTH" matches
    // "250-auth PLAIN LOGIN" but not "250-AUTH=PLAIN", whose first word is "AUTH=PLAIN".
    for (const QString& line : ehloWords(*this))
        if (line.section(u' ', 0, 0).compare(keyword, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList SmtpReply::authMechanisms() const
{
    QStringList mechanisms;
    for (const QString& line : ehloWords(*this)) {
        const QString upper = line.toUpper();
        QString list;
        // Both forms are read upper-cased, and duplicates are dropped, so lines "AUTH PLAIN LOGIN"
        // and "AUTH=LOGIN" give PLAIN, LOGIN once each.
        if (upper.startsWith(u"AUTH "))
            list = upper.mid(5);
        else if (upper.startsWith(u"AUTH="))
            list = upper.mid(5);
        else
            continue;
        for (const QString& m : list.split(u' ', Qt::SkipEmptyParts))
            if (!mechanisms.contains(m))
                mechanisms.append(m);
    }
    return mechanisms;
}

bool SmtpReplyParser::addLine(const QByteArray& line)
{
    const QString text = QString::fromUtf8(line);
    // The line is kept before it is checked, so the text of an invalid reply stays available for
    // the error report.
    m_reply.lines.append(text);
    const bool digits = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                        std::isdigit(static_cast<unsigned char>(line[1])) &&
                        std::isdigit(static_cast<unsigned char>(line[2]));
    if (!digits) {
        m_reply.code = 0;
        return true;
    }
    const int code = line.left(3).toInt();
    // A hyphen as fourth byte means more lines follow: "250-SIZE" returns false, while "250 OK" or
    // a bare "250" ends the reply; each line overwrites the code, so the last one's counts.
    if (line.size() > 3 && line[3] == '-') {
        m_reply.code = code;
        return false;
    }
    m_reply.code = code;
    return true;
}

SmtpReply SmtpReplyParser::takeReply()
{
    // The member is reset after the move so the same parser starts the next reply empty.
    SmtpReply reply = std::move(m_reply);
    m_reply = SmtpReply();
    return reply;
}
