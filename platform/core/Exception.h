// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure the program reports. Failures travel as exceptions up to
// the one event guard (see Application), which shows message() in the default
// error dialog; the text is therefore always the user-facing message.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A database client error; the message is the client's own text, and the
// server's or client's error number (0 when there is none) lets a caller tell a
// lock that was not granted from a real failure.
class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(QString message, int errorNumber = 0)
        : Exception(std::move(message)), m_errorNumber(errorNumber)
    {
    }
    int errorNumber() const noexcept { return m_errorNumber; }

private:
    int m_errorNumber = 0;
};

// A file-system failure; the message carries the operating system's text and the path.
class EFileError : public Exception
{
public:
    using Exception::Exception;
};

// An index outside a list's bounds.
class EArgumentOutOfRange : public Exception
{
public:
    using Exception::Exception;
};
