// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mail/SmtpTransport.h"

#include <QDeadlineTimer>

#include <memory>

class QSslSocket;
class QTcpSocket;

// The SMTP transport on a blocking socket: a QTcpSocket when no TLS is
// wanted, so the OpenSSL libraries are only loaded by a send that may use
// them, a QSslSocket otherwise. Every wait is bounded, so a silent or
// trickling server fails the step instead of hanging the program.
// Certificates are not verified: the server is the maker's own relay, reached
// by a name given in the settings.
class SmtpSocketTransport : public SmtpTransport
{
public:
    SmtpSocketTransport();
    ~SmtpSocketTransport() override;
    SmtpSocketTransport(const SmtpSocketTransport&) = delete;
    SmtpSocketTransport& operator=(const SmtpSocketTransport&) = delete;

    bool connect(const QString& host, quint16 port, bool implicitTls, bool mayStartTls, int waitMs) override;
    bool startTls(int waitMs) override;
    bool send(const QByteArray& bytes, int waitMs) override;
    SmtpReply readReply(int waitMs) override;
    bool hasUnreadInput() const override;
    void close() override;
    QString error() const override { return m_error; }

private:
    enum class Read { Line, TimedOut, Failed };
    Read readLine(QByteArray& line, const QDeadlineTimer& deadline);
    void setFailure(int number, const QString& text);
    void setSocketFailure();

    std::unique_ptr<QTcpSocket> m_socket;
    QSslSocket* m_ssl = nullptr; // m_socket when it can do TLS
    QByteArray m_buffer;
    QString m_error;
};
