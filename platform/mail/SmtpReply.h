// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One reply of an SMTP server (RFC 5321, 4.2): a three-digit code and one or
// more text lines, all but the last written "ddd-text", the last "ddd text".
// The mail sender judges each step by the code and reports the last line.
struct SmtpReply
{
    int code = 0; // 0: no valid reply was read (lost connection, time-out, garbage)
    QStringList lines;

    bool isPositive() const { return code >= 200 && code < 300; }
    QString lastLine() const { return lines.isEmpty() ? QString() : lines.last(); }

    // The EHLO keywords: the first word of every line after the greeting line,
    // upper-cased (STARTTLS, AUTH, SIZE...).
    bool offers(const QString& keyword) const;
    // The mechanisms of the AUTH line, also in its old "AUTH=" form.
    QStringList authMechanisms() const;
};

// Collects reply lines until a reply is complete.
class SmtpReplyParser
{
public:
    // Takes one line without its line end. Returns true when the line ended
    // the reply; a line that does not start with three digits ends it as an
    // invalid reply (code 0), so a confused server cannot keep us reading.
    bool addLine(const QByteArray& line);
    SmtpReply takeReply();

private:
    SmtpReply m_reply;
};
