// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/MailSender.h"

#include "platform/mail/MimeMessage.h"
#include "platform/mail/SmtpDialogue.h"
#include "platform/mail/SmtpError.h"
#include "platform/mail/SmtpSocketTransport.h"

#include <QDateTime>

namespace {

// The address as a user can read it in the error dialog, line breaks shown.
QString visible(const QString& address)
{
    // Escapes CR and LF as \r and \n, and other control characters as two hex digits: a tab shows
    // as \x09 and DEL as \x7f.
    QString out;
    for (QChar c : address) {
        if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

MimeMessage::Priority priorityOf(TMailPriority p)
{
    switch (p) {
    case MP_high:
        return MimeMessage::Priority::High;
    case MP_low:
        return MimeMessage::Priority::Low;
    case MP_normal:
        break;
    }
    // MP_normal, and any value outside the enum, map to normal priority.
    return MimeMessage::Priority::Normal;
}

} // namespace

void TMailSender::AddAddress(const QString& address, const QString& displayName)
{
    // One call can add several entries when the display name is blank and the text holds
    // separators.
    m_recipients.append(MimeAddress::fromSettings(address, displayName));
}

void TMailSender::checkAddresses() const
{
    // Raises on the first bad address; the sender is checked before any recipient.
    const auto check = [](const QString& address, const QString& role) {
        const QString reason = MimeAddress::rejectionReason(address);
        if (!reason.isEmpty())
            throw ESmtpError(
                QStringLiteral("SMTP Error: Invalid %1 address \"%2\": %3").arg(role, visible(address), reason));
    };
    check(From, QStringLiteral("sender"));
    for (const MimeAddress& r : m_recipients)
        check(r.address, QStringLiteral("recipient"));
}

void TMailSender::Send()
{
    // Runs on every exit from Send, including the exceptions below, so recipients, subject and
    // body never carry over to the next send.
    struct ClearOnExit
    {
        TMailSender& sender;
        ~ClearOnExit() { sender.clearContent(); }
    } clearOnExit{*this};

    if (Host.isEmpty())
        throw ESmtpError(QStringLiteral("SMTP Error: Server not informed"));
    // Settings values must never reach a command or header line raw; refuse
    // before a single byte goes to the server.
    checkAddresses();

    MimeMessage message;
    message.fromAddress = From;
    message.fromName = FromName;
    message.to = m_recipients;
    message.subject = Subject;
    message.bodyLines = Body;
    message.isHtml = IsHTML;
    message.priority = priorityOf(Priority);
    // Any charset other than UTF_8 is sent as Windows-1252.
    message.charset = DefaultCharset == UTF_8 ? MimeMessage::Charset::Utf8 : MimeMessage::Charset::Windows1252;
    message.date = QDateTime::currentDateTime();
    message.messageId = MimeMessage::newMessageId(From);
    message.boundary = MimeMessage::newBoundary();

    // The envelope gets the bare addresses; display names appear only in the To header.
    QStringList envelope;
    for (const MimeAddress& r : m_recipients)
        envelope.append(r.address);

    // The message is built once: a resend after an unanswered end of data
    // carries the same Message-ID and Date.
    SmtpSocketTransport transport;
    // Port is passed as the settings text. The step wait and send limit are the defaults unless
    // the setters changed them.
    SmtpDialogue dialogue({Host, Port, Username, Password, SetSSL, SetTLS, Attempts, m_stepWaitMs, m_sendLimitMs},
                          transport);
    dialogue.trace = OnTrace;
    dialogue.send(From, envelope, MimeMessage::dataPayload(message.toBytes()));
}

void TMailSender::clearContent()
{
    m_recipients.clear();
    Subject.clear();
    Body.clear();
}
