// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mail/SmtpReply.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>

class SmtpTransport;

// The SMTP dialogue of one send (RFC 5321 with STARTTLS and AUTH): log-in,
// sender, each recipient, data, quit. Each step is tried up to `attempts`
// times over the whole send, without a pause.
//
// A refusal (a well-formed 4xx or 5xx reply) leaves client and server in step,
// so the step is tried again on the same connection. A reply that never came,
// a reply that is no SMTP reply, bytes nobody asked for or a lost connection
// leave us not knowing what the server took our last line for: that
// connection is closed and never written to again, and the retry starts on a
// new one with the whole transaction (log-in, MAIL, every RCPT, DATA). Every
// log-in attempt is on a new connection.
//
// The message goes over a connection at most once. When the end of the data
// is refused or not answered, the next data attempt sends it again on a new
// connection with the same Message-ID: a report the server may already hold
// is sent again rather than risk losing it, and a mail client that keeps one
// message per Message-ID shows it once. Once the server has accepted the
// message the send has succeeded: QUIT is still asked for, but a server that
// does not answer it 221 only earns a note in the trace.
//
// Written by hand rather than on an SMTP library: the program's failure
// messages name the step that failed and carry the server's last reply line
// of every failed attempt (and the socket error of failed log-ins), and each
// step has its own retry count. No SMTP library we could use exposes its
// steps and replies at that grain.
class SmtpDialogue
{
public:
    // The longest wait on the server at any point: connecting, a TLS
    // handshake, each reply, taking our bytes. A relay answers in well under a
    // second; a reply this late means the server is stuck, not busy.
    static constexpr int kStepWaitMs = 30 * 1000;
    // The longest one send may take, retries included, whatever the server
    // does: the run (and the store's machine) waits on it with the import
    // already complete.
    static constexpr int kSendLimitMs = 3 * 60 * 1000;

    struct Settings
    {
        QString host;
        QString port; // as written in the settings; checked here
        QString username;
        QString password;
        bool ssl = false;
        bool tls = false;
        int attempts = 3;
        int stepWaitMs = kStepWaitMs;
        int sendLimitMs = kSendLimitMs;
    };

    SmtpDialogue(Settings settings, SmtpTransport& transport);

    // Runs the whole dialogue; raises ESmtpError with the failing step's text
    // and the collected details.
    void send(const QString& from, const QStringList& recipients, const QByteArray& message);

    // Every line sent and received and every connection given up, for
    // diagnosis (credentials and the message are not shown).
    std::function<void(const QString&)> trace;

    // The name we introduce ourselves with in EHLO and HELO.
    static QByteArray clientName();

private:
    enum class Step { Login, MailFrom, MailTo, Data, Logout };

    bool login(quint16 port);
    bool authenticate(const SmtpReply& ehlo);
    bool loginFailed(const SmtpReply& reply);
    bool transaction(const QString& from, const QStringList& recipients, const QByteArray& message);
    bool commandStep(Step step, int index, const QByteArray& line, int wantedCode);
    void logout();

    SmtpReply command(const QByteArray& line, const QByteArray& shown = {});
    SmtpReply readReply();
    void dropConnection();
    void countFailure(Step step, int index);
    void addStepDetail(const SmtpReply& reply);
    void addDetail(const QString& piece);
    void note(const QString& text) const;
    int waitMs() const;

    Settings m_settings;
    SmtpTransport& m_transport;
    QDeadlineTimer m_sendDeadline;
    std::map<std::pair<Step, int>, int> m_failures; // per step, per recipient
    QString m_details;
    QString m_problem; // why the last exchange brought no usable reply
    bool m_open = false;
};
