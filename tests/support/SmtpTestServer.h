// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

// A scripted SMTP server on 127.0.0.1 for the tests, running on its own thread
// so the blocking mail sender can talk to it from the test's thread. By
// default it accepts everything and stores each delivered message with its
// envelope; scripted replies for a command replace the default answer for the
// next occurrences of that command, and scripted stalls hold an answer back,
// which drives the sender's failure paths.
class SmtpTestServer
{
public:
    struct Options
    {
        bool implicitTls = false;   // TLS from the first byte
        bool offerStartTls = false; // EHLO offers STARTTLS (until the switch)
        QStringList authMechanisms; // offered by EHLO; empty: no AUTH offered
        QString user;               // when set, AUTH must give these credentials
        QString password;
        bool refuseEhlo = false;     // 502 to EHLO, so the client falls back to HELO
        bool closeOnConnect = false; // accept and close at once, without a greeting
        bool silent = false;         // accept and never say anything
    };

    struct Message
    {
        QString mailFrom;
        QStringList recipients;
        QByteArray data; // dot-stuffing undone, the final "." line removed
        bool encrypted = false;
        QString authUser;
    };

    SmtpTestServer();
    explicit SmtpTestServer(Options options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    quint16 port() const { return m_port; }

    // The next answers to a command verb (EHLO, HELO, STARTTLS, AUTH, MAIL,
    // RCPT, DATA, QUIT), or to GREETING and to END (the end of the message
    // data), each a whole reply text (lines joined by "\r\n").
    void script(const QString& verb, const QStringList& replies);
    // The next `times` answers to an event (a verb, GREETING or END as for
    // script(), or TLS: the handshake after the 220 to STARTTLS) come only
    // after `ms`, as from a stuck server; a client that gives up and closes
    // ends the wait. After the final dot the message is kept before the
    // stall: the server has it, the client does not know.
    void stall(const QString& event, int ms, int times = 1);

    int connections() const;
    QStringList commands() const;        // every command line received, in order
    QList<QStringList> sessions() const; // the command lines of each connection
    QList<Message> messages() const;

    // A self-signed certificate and key made once per test process with the
    // openssl command; empty paths when that failed.
    struct Certificate
    {
        QString certFile;
        QString keyFile;
    };
    static const Certificate& testCertificate();

private:
    class Session;
    void run(std::promise<quint16>* ready);
    QByteArray nextScripted(const QString& verb);
    int nextStall(const QString& event);

    Options m_options;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QMap<QString, QStringList> m_script;
    QMap<QString, QList<int>> m_stalls;
    int m_connections = 0;
    QStringList m_commands;
    QList<QStringList> m_sessions;
    QList<Message> m_messages;
    std::thread m_thread;
};
