// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/mail_sender/ScriptedTransport.h"

#include <QThread>

void ScriptedTransport::script(const QString& event, const QStringList& outcomes)
{
    // Outcomes are appended, so several calls for one event queue up in call order.
    m_script[event] += outcomes;
}

QString ScriptedTransport::next(const QString& event)
{
    // operator[] makes an empty queue for an event that was never scripted; once a queue is empty,
    // the event gets the accepting default reply.
    QStringList& queue = m_script[event];
    return queue.isEmpty() ? defaultReply(event) : queue.takeFirst();
}

QString ScriptedTransport::defaultReply(const QString& event) const
{
    // The EHLO reply is built on each call from ehloKeywords, as "250-" lines ending with the
    // final line "250 8BITMIME".
    if (event == u"EHLO") {
        QStringList lines{QStringLiteral("250-test.local")};
        for (const QString& k : ehloKeywords)
            lines.append(QStringLiteral("250-") + k);
        lines.append(QStringLiteral("250 8BITMIME"));
        return lines.join(QStringLiteral("\r\n"));
    }
    static const QMap<QString, QString> replies{
        {QStringLiteral("GREETING"), QStringLiteral("220 test.local ESMTP")},
        {QStringLiteral("HELO"), QStringLiteral("250 test.local")},
        {QStringLiteral("STARTTLS"), QStringLiteral("220 Ready to start TLS")},
        {QStringLiteral("AUTH"), QStringLiteral("235 Authentication successful")},
        {QStringLiteral("LOGIN"), QStringLiteral("334 VXNlcm5hbWU6")},
        {QStringLiteral("LOGIN-USER"), QStringLiteral("334 UGFzc3dvcmQ6")},
        {QStringLiteral("LOGIN-PASSWORD"), QStringLiteral("235 Authentication successful")},
        {QStringLiteral("DATA"), QStringLiteral("354 End data with <CR><LF>.<CR><LF>")},
        {QStringLiteral("END"), QStringLiteral("250 Ok: queued")},
        {QStringLiteral("QUIT"), QStringLiteral("221 Bye")},
    };
    // Any event not in the table, MAIL and RCPT among them, is answered "250 Ok".
    return replies.value(event, QStringLiteral("250 Ok"));
}

QString ScriptedTransport::eventOf(const QByteArray& line) const
{
    // After AUTH LOGIN, the next two lines are the user and the password, not verbs, so they are
    // classified by the event before them.
    if (m_lastEvent == u"LOGIN")
        return QStringLiteral("LOGIN-USER");
    if (m_lastEvent == u"LOGIN-USER")
        return QStringLiteral("LOGIN-PASSWORD");
    const QString verb = QString::fromLatin1(line.split(' ').first()).toUpper();
    // Only the exact line "AUTH LOGIN", in any case, counts as LOGIN; "AUTH PLAIN …" or "AUTH
    // LOGIN" with an argument stays AUTH.
    return verb == u"AUTH" && line.toUpper() == "AUTH LOGIN" ? QStringLiteral("LOGIN") : verb;
}

bool ScriptedTransport::connect(const QString&, quint16, bool, bool, int waitMs)
{
    // A reconnect first drops the old connection's state; close logs "close" only if a connection
    // was open.
    close();
    log.append(QStringLiteral("connect"));
    m_error.clear();
    m_lastEvent.clear();
    const QString outcome = next(QStringLiteral("CONNECT"));
    // A refusal or a stall uses up the CONNECT outcome, and a stall sleeps for the whole wait so
    // the caller sees a real timeout.
    if (outcome == kRefuse) {
        m_error = QStringLiteral("111 - Connection refused");
        return false;
    }
    if (outcome == kStall) {
        QThread::msleep(waitMs);
        m_error = QStringLiteral("110 - Connection timed out");
        return false;
    }
    m_open = true;
    // The greeting waits in m_pending until the first readReply delivers it.
    m_pending = next(QStringLiteral("GREETING"));
    return true;
}

bool ScriptedTransport::startTls(int waitMs)
{
    log.append(QStringLiteral("tls"));
    m_error.clear();
    // Any TLS outcome other than a stall counts as a finished handshake.
    if (next(QStringLiteral("TLS")) == kStall) {
        QThread::msleep(waitMs);
        m_error = QStringLiteral("110 - Network operation timed out");
        return false;
    }
    return true;
}

bool ScriptedTransport::send(const QByteArray& bytes, int)
{
    m_error.clear();
    if (!m_open || m_lost) {
        m_error = QStringLiteral("107 - Not connected to the server");
        return false;
    }
    QString event;
    // After DATA is answered 354, the next send is the whole message, which is logged as
    // "<message>" and answered as END.
    if (m_messageNext) {
        log.append(QStringLiteral("<message>"));
        event = QStringLiteral("END");
    } else {
        const QByteArray line = bytes.endsWith("\r\n") ? bytes.chopped(2) : bytes;
        log.append(QString::fromUtf8(line));
        event = eventOf(line);
    }
    m_lastEvent = event;
    // Each send takes its outcome at once; readReply delivers it later, and a second send before
    // that read replaces it.
    m_pending = next(event);
    // If DATA is refused, the next send is treated as a command again.
    m_messageNext = event == u"DATA" && m_pending.startsWith(QStringLiteral("354"));
    return true;
}

SmtpReply ScriptedTransport::readReply(int waitMs)
{
    m_error.clear();
    if (!m_open || m_lost) {
        m_error = QStringLiteral("107 - Not connected to the server");
        return {};
    }
    QString outcome = m_pending;
    m_pending.clear();
    // A drop marks the connection lost; every later send and read fails with 107 until close
    // clears m_lost.
    if (outcome == kDrop) {
        m_lost = true;
        m_error = QStringLiteral("104 - The remote host closed the connection");
        return {};
    }
    // A late reply is added to m_unread only after the wait, so hasUnreadInput reports it and the
    // next read on this connection would parse it first.
    if (outcome == kStall || outcome.startsWith(kLate)) {
        QThread::msleep(waitMs);
        if (outcome.startsWith(kLate))
            m_unread += outcome.mid(kLate.size()).toUtf8() + "\r\n";
        m_error = QStringLiteral("110 - No reply from the server");
        return {};
    }
    // An empty outcome, such as one already read, adds nothing; whatever is left in m_unread is
    // still parsed.
    if (!outcome.isEmpty())
        m_unread += outcome.toUtf8() + "\r\n";
    SmtpReplyParser parser;
    // Lines are taken until one reply is complete; further replies in the same outcome stay in
    // m_unread for the next read.
    while (!m_unread.isEmpty()) {
        const qsizetype end = m_unread.indexOf("\r\n");
        const QByteArray line = m_unread.left(end);
        m_unread.remove(0, end + 2);
        if (parser.addLine(line)) {
            SmtpReply reply = parser.takeReply();
            if (reply.code == 0)
                m_error = QStringLiteral("71 - Not an SMTP reply");
            return reply;
        }
    }
    // A multi-line reply left unfinished comes back with code 0 and the lines read so far.
    m_error = QStringLiteral("110 - No complete reply from the server");
    SmtpReply partial = parser.takeReply();
    partial.code = 0;
    return partial;
}

void ScriptedTransport::close()
{
    if (m_open)
        log.append(QStringLiteral("close"));
    // The script and the log live through close, so outcomes queued for later connections still
    // apply.
    m_open = false;
    m_lost = false;
    m_messageNext = false;
    m_pending.clear();
    m_unread.clear();
}
