// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/SmtpDialogue.h"

#include "platform/mail/SmtpError.h"
#include "platform/mail/SmtpTransport.h"

#include <QHostInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString failureText(int step)
{
    static const QString texts[] = {
        QStringLiteral("SMTP Error: Unable to Login.\r\n"),
        QStringLiteral("SMTP Error: Unable to send MailFrom.\r\n"),
        QStringLiteral("SMTP Error: Unable to send MailTo.\r\n"),
        QStringLiteral("SMTP Error: Unable to send Mail data.\r\n"),
        QStringLiteral("SMTP Error: Unable to Logout.\r\n"),
    };
    return texts[step];
}

QString verbOf(const QByteArray& line)
{
    return QString::fromLatin1(line.split(' ').first());
}

} // namespace

QByteArray SmtpDialogue::clientName()
{
    // A machine name that is not a valid domain would only earn a refused EHLO.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    const QString name = QHostInfo::localHostName();
    return valid.match(name).hasMatch() ? name.toLatin1() : QByteArray("localhost");
}

SmtpDialogue::SmtpDialogue(Settings settings, SmtpTransport& transport)
    : m_settings(std::move(settings)), m_transport(transport)
{
}

void SmtpDialogue::send(const QString& from, const QStringList& recipients, const QByteArray& message)
{
    if (m_settings.host.isEmpty())
        throw ESmtpError(QStringLiteral("SMTP Error: Server not informed"));
    bool numeric = false;
    const uint port = m_settings.port.trimmed().toUInt(&numeric);
    if (!numeric || port == 0 || port > 65535)
        throw ESmtpError(
            failureText(int(Step::Login)) +
            QStringLiteral("Invalid SMTP port \"%1\": the port must be a number from 1 to 65535").arg(m_settings.port));

    m_details.clear();
    m_failures.clear();
    m_sendDeadline = QDeadlineTimer(m_settings.sendLimitMs);
    // Every pass either delivers or spends an attempt of some step, and
    // countFailure ends the send when a step has none left.
    for (;;) {
        if (!m_open && !login(quint16(port))) {
            countFailure(Step::Login, 0);
            continue;
        }
        if (transaction(from, recipients, message))
            break;
    }
    logout();
}

bool SmtpDialogue::login(quint16 port)
{
    note(QStringLiteral("connecting to %1:%2%3").arg(m_settings.host).arg(port).arg(m_settings.ssl ? " (TLS)" : ""));
    m_problem.clear();
    if (!m_transport.connect(m_settings.host, port, m_settings.ssl, m_settings.tls, waitMs())) {
        m_problem = m_transport.error();
        return loginFailed({});
    }
    m_open = true;
    const SmtpReply greeting = readReply();
    if (greeting.code != 220)
        return loginFailed(greeting);
    SmtpReply ehlo = command("EHLO " + clientName());
    if (!ehlo.isPositive()) {
        // HELO only when the server refused EHLO in good order; after a
        // silence or garbage it may yet answer the EHLO.
        if (ehlo.code == 0)
            return loginFailed(ehlo);
        const SmtpReply helo = command("HELO " + clientName());
        if (!helo.isPositive())
            return loginFailed(helo);
        ehlo = SmtpReply(); // HELO announces no extensions
    }
    if (m_settings.tls && !m_settings.ssl && ehlo.offers(QStringLiteral("STARTTLS"))) {
        const SmtpReply ready = command("STARTTLS");
        if (ready.code != 220)
            return loginFailed(ready);
        // Bytes that came with the 220 were sent in the clear and would be
        // read as if they came over TLS (a known injection).
        if (m_transport.hasUnreadInput()) {
            m_problem = QStringLiteral("Dados do servidor SMTP antes da troca para TLS; conexão fechada");
            return loginFailed({});
        }
        if (!m_transport.startTls(waitMs())) {
            m_problem = m_transport.error();
            note(QStringLiteral("!: ") + m_problem);
            return loginFailed({});
        }
        // The extensions offered before the switch no longer hold (RFC 3207, 4.2).
        ehlo = command("EHLO " + clientName());
        if (!ehlo.isPositive())
            return loginFailed(ehlo);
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
        m_problem = QStringLiteral("No supported authentication method (server offers %1)").arg(offered.join(u' '));
        return loginFailed({});
    }
    if (reply.code == 235)
        return true;
    return loginFailed(reply);
}

// A failed log-in attempt reports the server's last line and the socket
// error, and its connection is not used again.
bool SmtpDialogue::loginFailed(const SmtpReply& reply)
{
    addDetail(reply.lastLine());
    addDetail(m_problem);
    dropConnection();
    return false;
}

bool SmtpDialogue::transaction(const QString& from, const QStringList& recipients, const QByteArray& message)
{
    if (!commandStep(Step::MailFrom, 0, "MAIL FROM:<" + from.toUtf8() + '>', 0))
        return false;
    for (int i = 0; i < recipients.size(); ++i)
        if (!commandStep(Step::MailTo, i, "RCPT TO:<" + recipients[i].toUtf8() + '>', 0))
            return false;
    if (!commandStep(Step::Data, 0, "DATA", 354))
        return false;
    note(QStringLiteral("C: <message of %1 bytes>").arg(message.size()));
    m_problem.clear();
    SmtpReply end;
    if (m_transport.send(message, waitMs()))
        end = readReply();
    else
        m_problem = m_transport.error();
    if (end.isPositive())
        return true;
    // Refused, unanswered or cut short: this connection has carried the
    // message once and carries it no more.
    addStepDetail(end);
    dropConnection();
    countFailure(Step::Data, 0);
    return false;
}

// One command of the transaction, tried until the server takes it. Returns
// false when the connection had to be given up (the caller starts over).
bool SmtpDialogue::commandStep(Step step, int index, const QByteArray& line, int wantedCode)
{
    for (;;) {
        const SmtpReply reply = command(line);
        if (wantedCode ? reply.code == wantedCode : reply.isPositive())
            return true;
        addStepDetail(reply);
        // 421: the server is closing the connection itself.
        const bool lost = reply.code == 0 || reply.code == 421;
        if (lost)
            dropConnection();
        countFailure(step, index);
        if (lost)
            return false;
    }
}

// The message is with the server: QUIT is a courtesy. A refused QUIT is asked
// again on the same connection; a silence ends the talking.
void SmtpDialogue::logout()
{
    QString details;
    for (int i = 0; i < std::max(1, m_settings.attempts); ++i) {
        const SmtpReply reply = command("QUIT");
        if (reply.code == 221) {
            dropConnection();
            return;
        }
        const QString piece = reply.lines.isEmpty() ? m_problem : reply.lastLine();
        if (!details.contains(piece))
            details += QStringLiteral(" ") + piece;
        if (reply.code == 0)
            break;
    }
    dropConnection();
    note(failureText(int(Step::Logout)).trimmed() + QStringLiteral(" (the message was accepted):") + details);
}

SmtpReply SmtpDialogue::command(const QByteArray& line, const QByteArray& shown)
{
    note(QStringLiteral("C: ") + QString::fromUtf8(shown.isEmpty() ? line : shown));
    m_problem.clear();
    // A reply we did not ask for would be read as the answer to this command.
    if (m_transport.hasUnreadInput()) {
        const QByteArray& visible = shown.isEmpty() ? line : shown;
        m_problem = QStringLiteral("Resposta fora de ordem do servidor SMTP antes de %1; conexão fechada")
                        .arg(visible.startsWith('<') ? QString::fromLatin1(visible) : verbOf(visible));
        note(QStringLiteral("!: ") + m_problem);
        return {};
    }
    if (!m_transport.send(line + "\r\n", waitMs())) {
        m_problem = m_transport.error();
        note(QStringLiteral("!: ") + m_problem);
        return {};
    }
    return readReply();
}

SmtpReply SmtpDialogue::readReply()
{
    m_problem.clear();
    const SmtpReply reply = m_transport.readReply(waitMs());
    for (const QString& l : reply.lines)
        note(QStringLiteral("S: ") + l);
    if (reply.code == 0) {
        m_problem = m_transport.error();
        note(QStringLiteral("!: ") + m_problem);
    }
    return reply;
}

void SmtpDialogue::dropConnection()
{
    if (m_open)
        note(QStringLiteral("connection closed"));
    m_transport.close();
    m_open = false;
}

// Ends the send with the step's text when the step has no attempt left or the
// send has used up its time.
void SmtpDialogue::countFailure(Step step, int index)
{
    const bool spent = ++m_failures[{step, index}] >= std::max(1, m_settings.attempts);
    const bool late = m_sendDeadline.hasExpired();
    if (!spent && !late)
        return;
    if (late)
        addDetail(QStringLiteral("Envio ao servidor SMTP interrompido: limite de %1 s esgotado")
                      .arg(m_settings.sendLimitMs / 1000.0));
    dropConnection();
    throw ESmtpError(failureText(int(step)) + m_details);
}

// A later step reports the server's last line, or why there was none.
void SmtpDialogue::addStepDetail(const SmtpReply& reply)
{
    addDetail(reply.lines.isEmpty() ? m_problem : reply.lastLine());
}

void SmtpDialogue::addDetail(const QString& piece)
{
    if (piece.isEmpty() || m_details.contains(piece))
        return;
    if (!m_details.isEmpty())
        m_details += QStringLiteral("\r\n");
    m_details += piece;
}

void SmtpDialogue::note(const QString& text) const
{
    if (trace)
        trace(text);
}

int SmtpDialogue::waitMs() const
{
    return int(std::min<qint64>(m_settings.stepWaitMs, m_sendDeadline.remainingTime()));
}
