// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/SmtpConnection.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <cerrno>

namespace {

// A reply line longer than this is not SMTP (RFC 5321 allows 512 octets).
constexpr qsizetype kMaxLine = 64 * 1024;

// The system's number for a socket failure, as the Windows original reported
// its socket error number beside the text.
int errnoOf(QAbstractSocket::SocketError e)
{
    // Maps Qt's socket error to a POSIX errno; any error not listed becomes EIO.
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
        return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketResourceError:
        return EMFILE;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::SslHandshakeFailedError:
        return EPROTO;
    default:
        return EIO;
    }
}

} // namespace

// The time-out bounds each separate wait: connecting, a handshake, one reply line, one whole
// reply, one write.
SmtpConnection::SmtpConnection(int timeoutMs) : m_timeoutMs(timeoutMs) {}

SmtpConnection::~SmtpConnection()
{
    close();
}

bool SmtpConnection::open(const QString& host, quint16 port, bool implicitTls, bool mayStartTls)
{
    close();
    m_error.clear();
    // startTls later upgrades this same socket, so it must be a QSslSocket from the start.
    if (implicitTls || mayStartTls) {
        if (!QSslSocket::supportsSsl()) {
            setFailure(EPROTONOSUPPORT, QStringLiteral("TLS is not available (OpenSSL could not be loaded)"));
            return false;
        }
        auto ssl = std::make_unique<QSslSocket>();
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        // m_ssl is a non-owning alias and must be taken before the move leaves ssl empty.
        m_ssl = ssl.get();
        m_socket = std::move(ssl);
    } else {
        m_socket = std::make_unique<QTcpSocket>();
    }
    if (implicitTls) {
        // connectToHostEncrypted connects and handshakes in one go, so a single wait for
        // encryption covers both.
        m_ssl->connectToHostEncrypted(host, port);
        if (m_ssl->waitForEncrypted(m_timeoutMs))
            return true;
    } else {
        // With only mayStartTls, the SSL socket connects in plain text here and is encrypted later
        // by startTls.
        m_socket->connectToHost(host, port);
        if (m_socket->waitForConnected(m_timeoutMs))
            return true;
    }
    setFailure(errnoOf(m_socket->error()), m_socket->errorString());
    return false;
}

bool SmtpConnection::startTls()
{
    if (!m_ssl) {
        setFailure(EPROTONOSUPPORT, QStringLiteral("TLS was not asked for on this connection"));
        return false;
    }
    // Bytes the server sent before the switch would be a protocol violation
    // (and an injection risk); drop them.
    m_buffer.clear();
    m_ssl->startClientEncryption();
    if (m_ssl->waitForEncrypted(m_timeoutMs))
        return true;
    setFailure(errnoOf(m_socket->error()), m_socket->errorString());
    return false;
}

bool SmtpConnection::isEncrypted() const
{
    return m_ssl && m_ssl->isEncrypted();
}

bool SmtpConnection::readLine(QByteArray& line)
{
    // One deadline spans the whole line, however many partial reads it takes.
    const QDeadlineTimer deadline(m_timeoutMs);
    for (;;) {
        // Buffered lines are handed out before any new read: "250-A\r\n250 B\r\n" yields "250-A"
        // and keeps "250 B\r\n".
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            line = m_buffer.left(end);
            if (line.endsWith('\r'))
                line.chop(1);
            m_buffer.remove(0, end + 1);
            return true;
        }
        // The length limit is checked only while no line end is buffered.
        if (m_buffer.size() > kMaxLine) {
            setFailure(EPROTO, QStringLiteral("Reply line too long"));
            return false;
        }
        if (m_socket->bytesAvailable() > 0) {
            m_buffer.append(m_socket->readAll());
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            setFailure(ECONNRESET, QStringLiteral("The remote host closed the connection"));
            return false;
        }
        const qint64 left = deadline.remainingTime();
        // A zero remaining time would make waitForReadyRead return at once, so the read fails
        // directly.
        if (left == 0 || !m_socket->waitForReadyRead(int(left))) {
            // A timed-out wait is reported as ETIMEDOUT with the configured seconds; any other
            // socket error keeps its own number and text.
            if (deadline.hasExpired() || m_socket->error() == QAbstractSocket::SocketTimeoutError)
                setFailure(ETIMEDOUT, QStringLiteral("No reply from the server within %1 s").arg(m_timeoutMs / 1000.0));
            else
                setFailure(errnoOf(m_socket->error()), m_socket->errorString());
            return false;
        }
    }
}

SmtpReply SmtpConnection::readReply()
{
    SmtpReplyParser parser;
    QByteArray line;
    if (!m_socket)
        return {};
    // This deadline spans all lines of a multi-line reply, while each readLine has its own.
    const QDeadlineTimer deadline(m_timeoutMs);
    while (readLine(line)) {
        if (parser.addLine(line))
            return parser.takeReply();
        if (deadline.hasExpired()) {
            setFailure(ETIMEDOUT,
                       QStringLiteral("No complete reply from the server within %1 s").arg(m_timeoutMs / 1000.0));
            break;
        }
    }
    // Code 0 marks the reply as incomplete while keeping whatever lines arrived, for the caller's
    // report.
    SmtpReply partial = parser.takeReply();
    partial.code = 0;
    return partial;
}

SmtpReply SmtpConnection::command(const QByteArray& line)
{
    if (!write(line + "\r\n"))
        return {};
    return readReply();
}

bool SmtpConnection::write(const QByteArray& data)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        setFailure(ENOTCONN, QStringLiteral("Not connected to the server"));
        return false;
    }
    // write only queues the data; the loop below waits until the socket has passed all of it on
    // within one deadline.
    if (m_socket->write(data) != data.size()) {
        setFailure(errnoOf(m_socket->error()), m_socket->errorString());
        return false;
    }
    const QDeadlineTimer deadline(m_timeoutMs);
    while (m_socket->bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left == 0 || !m_socket->waitForBytesWritten(int(left))) {
            setFailure(ETIMEDOUT,
                       QStringLiteral("The server did not take the data within %1 s").arg(m_timeoutMs / 1000.0));
            return false;
        }
    }
    return true;
}

void SmtpConnection::close()
{
    if (m_socket) {
        // abort drops the connection at once and discards unsent data; m_ssl is cleared because it
        // pointed into the freed socket.
        m_socket->abort();
        m_socket.reset();
        m_ssl = nullptr;
    }
    // This is cleared even when there is no socket, so no stale bytes reach the next connection.
    m_buffer.clear();
}

QString SmtpConnection::socketError() const
{
    return m_error;
}

void SmtpConnection::setFailure(int number, const QString& text)
{
    // Each failure replaces the previous text; only the last is kept.
    m_error = QStringLiteral("%1 - %2").arg(number).arg(text);
}
