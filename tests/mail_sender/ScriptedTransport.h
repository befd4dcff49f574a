// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mail/SmtpTransport.h"

#include <QMap>
#include <QStringList>

// A stand-in for the socket under the SMTP dialogue: it answers like an
// accepting server unless the test scripted the next outcomes of an event,
// and records what the dialogue did, one entry per action: "connect", "tls",
// each command line as sent, "<message>" and "close".
//
// Events: CONNECT, GREETING, TLS (the handshake after STARTTLS), a command
// verb (EHLO, HELO, STARTTLS, AUTH, MAIL, RCPT, DATA, QUIT), LOGIN-USER and
// LOGIN-PASSWORD (the lines of AUTH LOGIN), END (the message and its final
// dot). An outcome is a reply text (lines joined by "\r\n", several replies
// allowed) or one of the misbehaviours below. A stall waits out the wait the
// dialogue gave, so tests give short waits.
class ScriptedTransport : public SmtpTransport
{
public:
    static inline const QString kStall = QStringLiteral("<stall>");   // nothing comes within the wait
    static inline const QString kDrop = QStringLiteral("<drop>");     // the connection is lost
    static inline const QString kRefuse = QStringLiteral("<refuse>"); // CONNECT only: refused
    static inline const QString kLate = QStringLiteral("<late>");     // prefix: the reply comes after the wait

    void script(const QString& event, const QStringList& outcomes);
    // The EHLO reply offers these (default: nothing but 8BITMIME).
    QStringList ehloKeywords;

    QStringList log;
    int connects() const { return int(log.count(QStringLiteral("connect"))); }

    bool connect(const QString& host, quint16 port, bool implicitTls, bool mayStartTls, int waitMs) override;
    bool startTls(int waitMs) override;
    bool send(const QByteArray& bytes, int waitMs) override;
    SmtpReply readReply(int waitMs) override;
    bool hasUnreadInput() const override { return !m_unread.isEmpty(); }
    void close() override;
    QString error() const override { return m_error; }

private:
    QString next(const QString& event);
    QString defaultReply(const QString& event) const;
    QString eventOf(const QByteArray& line) const;

    QMap<QString, QStringList> m_script;
    bool m_open = false;
    bool m_lost = false;        // the server dropped the connection; we have not closed it yet
    bool m_messageNext = false; // DATA was answered 354
    QString m_lastEvent;
    QString m_pending;   // the outcome of the last thing sent, not read yet
    QByteArray m_unread; // reply text that arrived and was not read
    QString m_error;
};
