// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mail/SmtpConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The SMTP dialogue of one send (RFC 5321 with STARTTLS and AUTH): log-in,
// sender, each recipient, data, quit, each step tried up to `attempts` times
// in a row without a pause, every log-in attempt on a new connection.
//
// Written by hand rather than on an SMTP library: the program's failure
// messages name the step that failed and carry the server's last reply line
// of every failed attempt (and the socket error of failed log-ins), and each
// step has its own retry count. No SMTP library we could use exposes its
// steps and replies at that grain.
class SmtpDialogue
{
public:
    struct Settings
    {
        QString host;
        QString port; // as written in the settings; checked here
        QString username;
        QString password;
        bool ssl = false;
        bool tls = false;
        int attempts = 3;
        int timeoutMs = 60000;
    };

    explicit SmtpDialogue(Settings settings);

    // Runs the whole dialogue; raises ESmtpError with the failing step's text
    // and the collected details.
    void send(const QString& from, const QStringList& recipients, const QByteArray& message);

    // Every line sent and received, for diagnosis (passwords are not shown).
    std::function<void(const QString&)> trace;

private:
    bool loginAttempt();
    bool authenticate(const SmtpReply& ehlo);
    bool expect(const SmtpReply& reply, int code);
    bool positive(const SmtpReply& reply);
    SmtpReply command(const QByteArray& line, const QByteArray& shown = {});
    void retry(const std::function<bool()>& attempt, const QString& failureText);
    void addDetail(const QString& piece);
    void failAttempt(const SmtpReply& reply, bool withSocketError);

    Settings m_settings;
    SmtpConnection m_connection;
    QString m_details;
};
