// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mail/MimeAddress.h"
#include "platform/mail/SmtpDialogue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

enum TMailPriority { MP_high, MP_normal, MP_low };
enum TMailCharset { UTF_8, CP1252 };

// Our stand-in for the component pack's mail component: properties for the
// server, the sender and the message, AddAddress for the To entries, and a
// blocking Send that builds the MIME message and runs the SMTP dialogue.
// The defaults are the settings the import window fixes on its component.
// The SMTP dialogue is our own (SmtpDialogue) rather than a library's: the
// per-step attempts and the failure texts with the server's replies are fixed
// for this program, and no SMTP library exposes its steps at that grain.
class TMailSender
{
public:
    QString From;
    QString FromName;
    QString Host;
    QString Port = QStringLiteral("25"); // text, as the settings file holds it
    QString Username;
    QString Password;
    bool SetSSL = false;
    bool SetTLS = false;
    QString Subject;
    bool IsHTML = false;
    QStringList Body;
    TMailPriority Priority = MP_high;
    int Attempts = 3; // per step of the SMTP dialogue, over the whole send
    TMailCharset DefaultCharset = UTF_8;

    // One or more To entries from an address text and a display name (see
    // MimeAddress::fromSettings for the splitting of a blank-name text).
    void AddAddress(const QString& address, const QString& displayName = QString());
    const QList<MimeAddress>& Recipients() const { return m_recipients; }

    // Builds the message and sends it on the calling thread; returns when the
    // server has accepted the message and the connection is closed, or raises
    // ESmtpError. Recipients, subject and body are cleared either way;
    // connection settings stay.
    void Send();

    // Upper bound of every single wait on the server (connect, handshake, each
    // reply); SmtpDialogue::kStepWaitMs unless a test shortens it.
    void setTimeoutMs(int ms) { m_stepWaitMs = ms; }
    // Upper bound of a whole send, retries included (SmtpDialogue::kSendLimitMs).
    void setSendLimitMs(int ms) { m_sendLimitMs = ms; }
    // Receives the protocol transcript (credentials masked), for diagnosis.
    std::function<void(const QString&)> OnTrace;

private:
    void checkAddresses() const;
    void clearContent();

    QList<MimeAddress> m_recipients;
    int m_stepWaitMs = SmtpDialogue::kStepWaitMs;
    int m_sendLimitMs = SmtpDialogue::kSendLimitMs;
};
