// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mail/MimeAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The Internet message the mail sender hands over with DATA: RFC 5322 header
// and a MIME multipart/mixed body holding exactly one text part, base64 in
// lines of 72 characters. Pure: everything that varies per send (date,
// message id, boundary) is an input, so tests compare whole messages.
struct MimeMessage
{
    enum class Priority { High, Normal, Low };
    enum class Charset { Utf8, Windows1252 };

    QString fromAddress;
    QString fromName;
    QList<MimeAddress> to;
    QString subject;
    QStringList bodyLines; // each sent with a CR LF after it
    bool isHtml = true;
    Priority priority = Priority::High;
    Charset charset = Charset::Utf8;
    QDateTime date;
    QByteArray messageId; // without angle brackets
    QByteArray boundary;

    // The message, every line ended by CR LF, not yet dot-stuffed.
    QByteArray toBytes() const;

    // A fresh message id and boundary, unique per send.
    static QByteArray newMessageId(const QString& fromAddress);
    static QByteArray newBoundary();

    // The body as DATA carries it: lines starting with '.' get a second one
    // (RFC 5321, 4.5.2), the whole ended by CRLF "." CRLF.
    static QByteArray dataPayload(const QByteArray& message);

    static QList<QByteArray> base64Lines(const QByteArray& content, int width = 72);
};
