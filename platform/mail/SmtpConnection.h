// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mail/SmtpReply.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QSslSocket;
class QTcpSocket;

// One connection to an SMTP server on a blocking socket: a QTcpSocket when no
// TLS is wanted, so the OpenSSL libraries are only loaded by a send that may
// use them, a QSslSocket otherwise. Every wait is bounded by the time-out, so a silent or trickling server fails the
// step instead of hanging the program. Certificates are not verified: the server is the maker's own relay, reached by a
// name given in the settings.
class SmtpConnection
{
public:
    explicit SmtpConnection(int timeoutMs);
    ~SmtpConnection();
    SmtpConnection(const SmtpConnection&) = delete;
    SmtpConnection& operator=(const SmtpConnection&) = delete;

    // Connects; with implicitTls the connection is TLS from its first byte,
    // with mayStartTls it can be switched later.
    bool open(const QString& host, quint16 port, bool implicitTls, bool mayStartTls);
    // Switches an open connection to TLS (after STARTTLS was accepted).
    bool startTls();
    bool isEncrypted() const;

    // Reads one complete reply; code 0 when none came (see socketError()).
    SmtpReply readReply();
    // Sends one command line (CR LF added) and reads its reply.
    SmtpReply command(const QByteArray& line);
    bool write(const QByteArray& data);
    void close();

    // The last socket failure as "number - text", the number being the
    // system's errno for it; empty when the socket reported none.
    QString socketError() const;

private:
    bool readLine(QByteArray& line);
    void setFailure(int number, const QString& text);

    int m_timeoutMs;
    std::unique_ptr<QTcpSocket> m_socket;
    QSslSocket* m_ssl = nullptr; // m_socket when it can do TLS
    QByteArray m_buffer;
    QString m_error;
};
