// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/SmtpDialogue.h"

#include "platform/mail/SmtpError.h"

#include <QHostInfo>
#include <QRegularExpression>

namespace {

// The name we introduce ourselves with; a machine name that is not a valid
// domain would only earn a refused EHLO.
QByteArray clientName()
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    const QString name = QHostInfo::localHostName();
    return valid.match(name).hasMatch() ? name.toLatin1() : QByteArray("localhost");
}

} // namespace

SmtpDialogue::SmtpDialogue(Settings settings) : m_settings(std::move(settings)), m_connection(m_settings.timeoutMs) {}

void SmtpDialogue::send(const QString& from, const QStringList& recipients, const QByteArray& message)
{
    if (m_settings.host.isEmpty())
        throw ESmtpError(QStringLiteral("SMTP Error: Server not informed"));
    m_details.clear();
    retry([this] { return loginAttempt(); }, QStringLiteral("SMTP Error: Unable to Login.\r\n"));
    retry([&] { return positive(command("MAIL FROM:<" + from.toUtf8() + '>')); },
          QStringLiteral("SMTP Error: Unable to send MailFrom.\r\n"));
    for (const QString& to : recipients)
        retry([&] { return positive(command("RCPT TO:<" + to.toUtf8() + '>')); },
              QStringLiteral("SMTP Error: Unable to send MailTo.\r\n"));
    retry(
        [&] {
            if (!expect(command("DATA"), 354))
                return false;
            if (trace)
                trace(QStringLiteral("C: <message of %1 bytes>").arg(message.size()));
            if (!m_connection.write(message)) {
                failAttempt({}, false);
                return false;
            }
            return positive(m_connection.readReply());
        },
        QStringLiteral("SMTP Error: Unable to send Mail data.\r\n"));
    retry([this] { return expect(command("QUIT"), 221); }, QStringLiteral("SMTP Error: Unable to Logout.\r\n"));
    m_connection.close();
}

void SmtpDialogue::retry(const std::function<bool()>& attempt, const QString& failureText)
{
    for (int i = 0; i < std::max(1, m_settings.attempts); ++i)
        if (attempt())
            return;
    m_connection.close();
    throw ESmtpError(failureText + m_details);
}

bool SmtpDialogue::loginAttempt()
{
    bool numeric = false;
    const uint port = m_settings.port.trimmed().toUInt(&numeric);
    if (!numeric || port == 0 || port > 65535) {
        addDetail(
            QStringLiteral("Invalid SMTP port \"%1\": the port must be a number from 1 to 65535").arg(m_settings.port));
        return false;
    }
    if (trace)
        trace(
            QStringLiteral("connecting to %1:%2%3").arg(m_settings.host).arg(port).arg(m_settings.ssl ? " (TLS)" : ""));
    if (!m_connection.open(m_settings.host, quint16(port), m_settings.ssl, m_settings.tls)) {
        failAttempt({}, true);
        return false;
    }
    const SmtpReply greeting = m_connection.readReply();
    if (trace)
        for (const QString& l : greeting.lines)
            trace(QStringLiteral("S: ") + l);
    if (greeting.code != 220) {
        failAttempt(greeting, true);
        return false;
    }
    SmtpReply ehlo = command("EHLO " + clientName());
    if (!ehlo.isPositive()) {
        const SmtpReply helo = command("HELO " + clientName());
        if (!helo.isPositive()) {
            failAttempt(helo, true);
            return false;
        }
        ehlo = SmtpReply(); // HELO announces no extensions
    }
    if (m_settings.tls && !m_settings.ssl && ehlo.offers(QStringLiteral("STARTTLS"))) {
        const SmtpReply ready = command("STARTTLS");
        if (ready.code != 220) {
            failAttempt(ready, true);
            return false;
        }
        if (!m_connection.startTls()) {
            failAttempt({}, true);
            return false;
        }
        // The extensions offered before the switch no longer hold (RFC 3207, 4.2).
        ehlo = command("EHLO " + clientName());
        if (!ehlo.isPositive()) {
            failAttempt(ehlo, true);
            return false;
        }
    }
    return authenticate(ehlo);
}

bool SmtpDialogue::authenticate(const SmtpReply& ehlo)
{
    const QStringList offered = ehlo.authMechanisms();
    // A server that asks for no log-in (or a sender without credentials) goes
    // on unauthenticated; the server refuses MAIL FROM if it minds.
    if (offered.isEmpty() || m_settings.username.isEmpty())
        return true;
    const QByteArray user = m_settings.username.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    SmtpReply reply;
    if (offered.contains(u"PLAIN")) {
        const QByteArray token = (QByteArray(1, '\0') + user + QByteArray(1, '\0') + password).toBase64();
        reply = command("AUTH PLAIN " + token, "AUTH PLAIN <credentials>");
    } else if (offered.contains(u"LOGIN")) {
        reply = command("AUTH LOGIN");
        if (reply.code == 334)
            reply = command(user.toBase64(), "<user name>");
        if (reply.code == 334)
            reply = command(password.toBase64(), "<password>");
    } else {
        m_connection.close();
        addDetail(QStringLiteral("No supported authentication method (server offers %1)").arg(offered.join(u' ')));
        return false;
    }
    if (reply.code == 235)
        return true;
    failAttempt(reply, true);
    return false;
}

bool SmtpDialogue::expect(const SmtpReply& reply, int code)
{
    if (reply.code == code)
        return true;
    failAttempt(reply, false);
    return false;
}

bool SmtpDialogue::positive(const SmtpReply& reply)
{
    if (reply.isPositive())
        return true;
    failAttempt(reply, false);
    return false;
}

SmtpReply SmtpDialogue::command(const QByteArray& line, const QByteArray& shown)
{
    if (trace)
        trace(QStringLiteral("C: ") + QString::fromUtf8(shown.isEmpty() ? line : shown));
    const SmtpReply reply = m_connection.command(line);
    if (trace) {
        for (const QString& l : reply.lines)
            trace(QStringLiteral("S: ") + l);
        if (reply.lines.isEmpty())
            trace(QStringLiteral("!: ") + m_connection.socketError());
    }
    return reply;
}

// A failed log-in attempt reports the server's last line and the socket
// error; a later step reports the server's last line, or the socket error
// when the server said nothing (connection lost, time-out).
void SmtpDialogue::failAttempt(const SmtpReply& reply, bool withSocketError)
{
    if (!reply.lines.isEmpty())
        addDetail(reply.lastLine());
    if (withSocketError || reply.lines.isEmpty())
        addDetail(m_connection.socketError());
    if (withSocketError)
        m_connection.close();
}

void SmtpDialogue::addDetail(const QString& piece)
{
    if (piece.isEmpty() || m_details.contains(piece))
        return;
    if (!m_details.isEmpty())
        m_details += QStringLiteral("\r\n");
    m_details += piece;
}
