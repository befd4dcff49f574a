// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/SmtpSocketTransport.h"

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
    // Every socket error not listed here maps to EIO; the text from errorString() then carries the
    // detail.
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

QString seconds(int ms)
{
    // Milliseconds as seconds for the messages: 30000 gives "30", 1500 gives "1.5".
    return QString::number(ms / 1000.0);
}

} // namespace

SmtpSocketTransport::SmtpSocketTransport() = default;

SmtpSocketTransport::~SmtpSocketTransport()
{
    // Aborts any open connection, so no socket outlives the transport.
    close();
}

bool SmtpSocketTransport::connect(const QString& host, quint16 port, bool implicitTls, bool mayStartTls, int waitMs)
{
    // The old socket and its buffered bytes go first, so nothing from a former connection can be
    // read as the new server's reply.
    close();
    m_error.clear();
    // A QSslSocket is made even for a connection that starts plain, since startTls can only switch
    // a socket that already is one; m_ssl then points at the object m_socket owns.
    if (implicitTls || mayStartTls) {
        if (!QSslSocket::supportsSsl()) {
            setFailure(EPROTONOSUPPORT, QStringLiteral("TLS is not available (OpenSSL could not be loaded)"));
            return false;
        }
        auto ssl = std::make_unique<QSslSocket>();
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        m_ssl = ssl.get();
        m_socket = std::move(ssl);
    } else {
        m_socket = std::make_unique<QTcpSocket>();
    }
    if (implicitTls) {
        m_ssl->connectToHostEncrypted(host, port);
        // With implicit TLS, success means the handshake finished within waitMs, not just the TCP
        // connect.
        if (m_ssl->waitForEncrypted(waitMs))
            return true;
    } else {
        m_socket->connectToHost(host, port);
        if (m_socket->waitForConnected(waitMs))
            return true;
    }
    // The socket is kept after a failed wait; the next connect or close discards it.
    setSocketFailure();
    return false;
}

bool SmtpSocketTransport::startTls(int waitMs)
{
    m_error.clear();
    // m_ssl is set only when connect was asked for implicitTls or mayStartTls.
    if (!m_ssl) {
        setFailure(EPROTONOSUPPORT, QStringLiteral("TLS was not asked for on this connection"));
        return false;
    }
    // The dialogue refuses a connection with unread bytes before the switch;
    // nothing sent in the clear may ever be read as if it came encrypted.
    m_buffer.clear();
    m_ssl->startClientEncryption();
    if (m_ssl->waitForEncrypted(waitMs))
        return true;
    setSocketFailure();
    return false;
}

SmtpSocketTransport::Read SmtpSocketTransport::readLine(QByteArray& line, const QDeadlineTimer& deadline)
{
    for (;;) {
        // Lines end at LF and a CR before it is dropped, so CR LF and bare LF lines both work;
        // buffered lines are served before the socket is read again.
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            line = m_buffer.left(end);
            if (line.endsWith('\r'))
                line.chop(1);
            m_buffer.remove(0, end + 1);
            return Read::Line;
        }
        // Checked only after the search, so an oversized buffer that does hold a line end still
        // yields its line.
        if (m_buffer.size() > kMaxLine) {
            setFailure(EPROTO, QStringLiteral("Reply line too long"));
            return Read::Failed;
        }
        if (m_socket->bytesAvailable() > 0) {
            m_buffer.append(m_socket->readAll());
            continue;
        }
        // Bytes already received are drained before the state is looked at, so a reply sent just
        // before the server closed is still read.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            setFailure(ECONNRESET, QStringLiteral("The remote host closed the connection"));
            return Read::Failed;
        }
        const qint64 left = deadline.remainingTime();
        // remainingTime() is 0 once expired; with a negative waitMs the deadline never expires and
        // gives -1, which waitForReadyRead takes as no limit.
        if (left == 0)
            return Read::TimedOut;
        // A failed wait is a time-out when the deadline passed or the socket reports a time-out;
        // any other socket error is a failure with its text.
        if (!m_socket->waitForReadyRead(int(left))) {
            if (deadline.hasExpired() || m_socket->error() == QAbstractSocket::SocketTimeoutError)
                return Read::TimedOut;
            setSocketFailure();
            return Read::Failed;
        }
    }
}

SmtpReply SmtpSocketTransport::readReply(int waitMs)
{
    m_error.clear();
    if (!m_socket) {
        setFailure(ENOTCONN, QStringLiteral("Not connected to the server"));
        return {};
    }
    // One deadline for the whole reply: a server that trickles a multi-line
    // reply cannot stretch the wait line by line.
    const QDeadlineTimer deadline(waitMs);
    SmtpReplyParser parser;
    QByteArray line;
    for (;;) {
        const Read read = readLine(line, deadline);
        if (read == Read::Line) {
            // addLine is true for the last line or for a non-SMTP line; the latter leaves code 0.
            if (parser.addLine(line)) {
                SmtpReply reply = parser.takeReply();
                if (reply.code == 0)
                    setFailure(EPROTO, QStringLiteral("Not an SMTP reply"));
                return reply;
            }
            continue;
        }
        // On a time-out or failure the lines read so far are still returned for the report; for
        // Read::Failed the error was already set by readLine. Example: "250-SIZE" then silence
        // gives "No complete reply".
        SmtpReply partial = parser.takeReply();
        if (read == Read::TimedOut)
            setFailure(ETIMEDOUT,
                       partial.lines.isEmpty()
                           ? QStringLiteral("No reply from the server within %1 s").arg(seconds(waitMs))
                           : QStringLiteral("No complete reply from the server within %1 s").arg(seconds(waitMs)));
        // Forced to 0 because the parser holds the code of the last continuation line, 250 after
        // "250-SIZE".
        partial.code = 0;
        return partial;
    }
}

bool SmtpSocketTransport::send(const QByteArray& bytes, int waitMs)
{
    m_error.clear();
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        setFailure(ENOTCONN, QStringLiteral("Not connected to the server"));
        return false;
    }
    // write() only queues the bytes in Qt's buffer; a short count means the socket refused them.
    if (m_socket->write(bytes) != bytes.size()) {
        setSocketFailure();
        return false;
    }
    const QDeadlineTimer deadline(waitMs);
    // Every wait takes what is left of one deadline, so the whole send stays within waitMs however
    // often the buffer drains partly.
    while (m_socket->bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left == 0 || !m_socket->waitForBytesWritten(int(left))) {
            // A dropped connection reports the socket's own error; a live one that would not take
            // the data reports ETIMEDOUT.
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                setSocketFailure();
            else
                setFailure(ETIMEDOUT,
                           QStringLiteral("The server did not take the data within %1 s").arg(seconds(waitMs)));
            return false;
        }
    }
    return true;
}

bool SmtpSocketTransport::hasUnreadInput() const
{
    // Both buffers count: readLine moves the socket's bytes into m_buffer in chunks that may hold
    // lines beyond the current reply.
    return !m_buffer.isEmpty() || (m_socket && m_socket->bytesAvailable() > 0);
}

void SmtpSocketTransport::close()
{
    if (m_socket) {
        // abort() drops the connection without flushing unsent bytes; m_ssl is cleared with it
        // since it pointed into the deleted socket.
        m_socket->abort();
        m_socket.reset();
        m_ssl = nullptr;
    }
    m_buffer.clear();
}

void SmtpSocketTransport::setFailure(int number, const QString& text)
{
    m_error = QStringLiteral("%1 - %2").arg(number).arg(text);
}

void SmtpSocketTransport::setSocketFailure()
{
    // Called only while m_socket is set.
    setFailure(errnoOf(m_socket->error()), m_socket->errorString());
}
