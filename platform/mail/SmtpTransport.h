// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mail/SmtpReply.h"

#include <QByteArray>
#include <QString>

// The line transport the SMTP dialogue talks through: one connection at a
// time, every wait bounded by the milliseconds the dialogue gives it. The
// dialogue owns the protocol (what to send, how to judge a reply, when to
// give a connection up); the transport only moves bytes, so the dialogue's
// steps and retries can be driven by a scripted transport in tests.
class SmtpTransport
{
public:
    virtual ~SmtpTransport() = default;

    // Opens a new connection, closing any open one. With implicitTls it is TLS
    // from the first byte; with mayStartTls it can be switched later.
    virtual bool connect(const QString& host, quint16 port, bool implicitTls, bool mayStartTls, int waitMs) = 0;
    // Switches the open connection to TLS (after STARTTLS was accepted).
    virtual bool startTls(int waitMs) = 0;
    // Hands bytes to the server: a command line with its CR LF, or the message.
    virtual bool send(const QByteArray& bytes, int waitMs) = 0;
    // One complete reply; code 0 when none came within the wait, the
    // connection was lost or the text is no SMTP reply (its lines kept).
    virtual SmtpReply readReply(int waitMs) = 0;
    // True when the server has sent bytes that no command asked for yet.
    virtual bool hasUnreadInput() const = 0;
    virtual void close() = 0;
    // The last failure as "number - text", the number being the system's errno
    // for it; empty when there was none.
    virtual QString error() const = 0;
};
