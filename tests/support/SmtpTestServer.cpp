// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SmtpTestServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Hands accepted descriptors over instead of wrapping them in QTcpSockets, so
// the session can make a QSslSocket of them.
class DescriptorServer : public QTcpServer
{
public:
    // Filled by waitForNewConnection and emptied in order by run(), both on the server thread.
    QList<qintptr> pending;

protected:
    // Not calling the base class means no QTcpSocket is made for the descriptor.
    void incomingConnection(qintptr descriptor) override { pending.append(descriptor); }
};

// The n-th space-separated word of a command line.
QByteArray word(const QByteArray& line, int n)
{
    // The line is split on single spaces, so two spaces in a row give an empty word.
    const QList<QByteArray> words = line.split(' ');
    return n < words.size() ? words[n] : QByteArray();
}

} // namespace

class SmtpTestServer::Session
{
public:
    Session(SmtpTestServer& server, QSslSocket& socket) : m_server(server), m_socket(socket) {}

    void run()
    {
        const Options& o = m_server.m_options;
        // The implicit TLS handshake comes first, so closeOnConnect and silent also take effect
        // after it. A failed handshake ends the session.
        if (o.implicitTls && !encrypt())
            return;
        if (o.closeOnConnect)
            return;
        if (o.silent) {
            // In silent mode nothing is read or sent; the session only waits until the client
            // disconnects or the server stops.
            while (!m_server.m_stop && m_socket.state() == QAbstractSocket::ConnectedState)
                m_socket.waitForReadyRead(50);
            return;
        }
        if (!pause(QStringLiteral("GREETING")) || !reply("GREETING", "220 test.local ESMTP ready"))
            return;
        QByteArray line;
        while (readLine(line)) {
            {
                // Each command line is recorded before it is handled, both in the flat list and in
                // this connection's list, which run() appended just before the session. Lines read
                // inside AUTH and DATA are not recorded.
                std::lock_guard lock(m_server.m_mutex);
                m_server.m_commands.append(QString::fromUtf8(line));
                m_server.m_sessions.last().append(QString::fromUtf8(line));
            }
            const QByteArray verb = word(line, 0).toUpper();
            // Example: "MAIL FROM:<a@b>" gives verb MAIL and arg "FROM:<a@b>". A bare verb gives
            // an empty arg.
            const QByteArray arg = line.mid(verb.size() + 1);
            if (!handle(verb, arg))
                return;
        }
    }

private:
    bool handle(const QByteArray& verb, const QByteArray& arg)
    {
        const Options& o = m_server.m_options;
        // The verb's stall applies before any answer, scripted or default. Keys are upper case,
        // matching what script() and stall() store.
        if (!pause(QString::fromLatin1(verb)))
            return false;
        // A scripted reply replaces all default handling, including the TLS switch, the AUTH
        // exchange and data reception. Only a 221 to QUIT ends the session.
        const QByteArray scripted = m_server.nextScripted(QString::fromLatin1(verb));
        if (!scripted.isEmpty()) {
            send(scripted);
            return !(verb == "QUIT" && scripted.startsWith("221"));
        }
        if (verb == "EHLO") {
            if (o.refuseEhlo)
                return send("502 5.5.1 EHLO not implemented");
            QList<QByteArray> lines{"test.local"};
            // Once the connection is encrypted, EHLO stops offering STARTTLS.
            if (o.offerStartTls && !m_socket.isEncrypted())
                lines.append("STARTTLS");
            if (!o.authMechanisms.isEmpty())
                lines.append("AUTH " + o.authMechanisms.join(u' ').toLatin1());
            lines.append("8BITMIME");
            QByteArray text;
            // Every line but the last gets "250-" and the last gets "250 ". Example: with STARTTLS
            // and AUTH PLAIN offered, this gives 250-test.local, 250-STARTTLS, 250-AUTH PLAIN and
            // 250 8BITMIME; send() adds the final CRLF.
            for (qsizetype i = 0; i < lines.size(); ++i)
                text += "250" + QByteArray(i + 1 < lines.size() ? "-" : " ") + lines[i] +
                        (i + 1 < lines.size() ? "\r\n" : "");
            return send(text);
        }
        if (verb == "HELO")
            return send("250 test.local");
        if (verb == "STARTTLS")
            return send("220 2.0.0 Ready to start TLS") && pause(QStringLiteral("TLS")) && encrypt();
        if (verb == "AUTH")
            return authenticate(arg);
        if (verb == "MAIL") {
            // MAIL starts a fresh message, dropping earlier recipients and data. It captures the
            // encryption state and the authenticated user as they are at this moment.
            m_message = Message();
            m_message.mailFrom = QString::fromUtf8(between(arg));
            m_message.encrypted = m_socket.isEncrypted();
            m_message.authUser = m_authUser;
            return send("250 2.1.0 Ok");
        }
        if (verb == "RCPT") {
            // RCPT adds to the current message whether or not MAIL came before it.
            m_message.recipients.append(QString::fromUtf8(between(arg)));
            return send("250 2.1.5 Ok");
        }
        if (verb == "DATA")
            return receiveData();
        if (verb == "RSET" || verb == "NOOP")
            return send("250 2.0.0 Ok");
        if (verb == "QUIT") {
            send("221 2.0.0 Bye");
            return false;
        }
        return send("500 5.5.2 Unknown command");
    }

    bool authenticate(const QByteArray& arg)
    {
        const QByteArray mechanism = word(arg, 0).toUpper();
        QByteArray user, password, line;
        if (mechanism == "PLAIN") {
            // PLAIN may carry its token on the command line. Otherwise an empty 334 challenge is
            // sent and the next line is read as the token.
            QByteArray token = word(arg, 1);
            if (token.isEmpty()) {
                if (!send("334 ") || !readLine(token))
                    return false;
            }
            // Only a token that decodes to exactly three NUL-separated parts fills user and
            // password; any other token leaves both empty.
            const QList<QByteArray> parts = QByteArray::fromBase64(token).split('\0');
            if (parts.size() == 3) {
                user = parts[1];
                password = parts[2];
            }
        } else if (mechanism == "LOGIN") {
            // LOGIN sends two fixed 334 prompts and decodes each answer line from base64.
            if (!send("334 VXNlcm5hbWU6") || !readLine(line))
                return false;
            user = QByteArray::fromBase64(line);
            if (!send("334 UGFzc3dvcmQ6") || !readLine(line))
                return false;
            password = QByteArray::fromBase64(line);
        } else {
            return send("504 5.5.4 Unrecognized authentication type");
        }
        const Options& o = m_server.m_options;
        // With no user configured, any credentials pass, including empty ones. On success the user
        // is kept for the next MAIL.
        if (!o.user.isEmpty() && (QString::fromUtf8(user) != o.user || QString::fromUtf8(password) != o.password))
            return send("535 5.7.8 Authentication credentials invalid");
        m_authUser = QString::fromUtf8(user);
        return send("235 2.7.0 Authentication successful");
    }

    bool receiveData()
    {
        if (!send("354 End data with <CR><LF>.<CR><LF>"))
            return false;
        QByteArray data, line;
        while (readLine(line)) {
            // A lone "." ends the data. Every earlier line is stored with a CRLF.
            if (line == ".") {
                m_message.data = data;
                // A scripted END reply replaces the default 250. The message is stored only for a
                // reply starting with '2', and it is stored before the END stall, so a client that
                // gives up during the stall still leaves it stored.
                const QByteArray scripted = m_server.nextScripted(QStringLiteral("END"));
                const QByteArray answer = scripted.isEmpty() ? QByteArray("250 2.0.0 Ok: queued") : scripted;
                if (answer.startsWith('2')) {
                    std::lock_guard lock(m_server.m_mutex);
                    m_server.m_messages.append(m_message);
                }
                return pause(QStringLiteral("END")) && send(answer);
            }
            // Dot-stuffing is undone: "..x" is stored as ".x".
            data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
        }
        // If the client leaves or the server stops before the final dot, nothing is stored.
        return false;
    }

    static QByteArray between(const QByteArray& arg)
    {
        // Example: "FROM:<a@b> SIZE=10" gives "a@b". Without brackets, "TO: x@y" gives "x@y",
        // taken from the text after the first colon.
        const qsizetype open = arg.indexOf('<');
        const qsizetype close = arg.lastIndexOf('>');
        return open >= 0 && close > open ? arg.mid(open + 1, close - open - 1)
                                         : arg.mid(arg.indexOf(':') + 1).trimmed();
    }

    bool encrypt()
    {
        // If making the certificate failed, the paths are empty, the key file cannot be opened,
        // and the session ends.
        const Certificate& cert = testCertificate();
        QFile keyFile(cert.keyFile);
        if (!keyFile.open(QIODevice::ReadOnly))
            return false;
        m_socket.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
        m_socket.setLocalCertificate(cert.certFile);
        m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket.startServerEncryption();
        // Blocks this thread for up to 10 s waiting for the handshake.
        return m_socket.waitForEncrypted(10000);
    }

    // Holds the answer back for a scripted stall; false when the client left
    // meanwhile.
    bool pause(const QString& event)
    {
        // With nothing scripted the stall is 0, so the deadline has already passed. Negative
        // values are clamped to 0.
        const int ms = m_server.nextStall(event);
        const QDeadlineTimer until(std::max(ms, 0));
        while (!until.hasExpired() && !m_server.m_stop) {
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            // The short waits notice a disconnect or a stop quickly. Bytes that arrive meanwhile
            // stay buffered for readLine().
            m_socket.waitForReadyRead(int(std::min<qint64>(20, until.remainingTime())));
        }
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }

    bool reply(const char* verb, const QByteArray& fallback)
    {
        const QByteArray scripted = m_server.nextScripted(QString::fromLatin1(verb));
        return send(scripted.isEmpty() ? fallback : scripted);
    }

    bool send(const QByteArray& text)
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        m_socket.write(text + "\r\n");
        // The write counts as done if it finished in time or nothing is left pending.
        return m_socket.waitForBytesWritten(10000) || m_socket.bytesToWrite() == 0;
    }

    bool readLine(QByteArray& line)
    {
        // Polls in 50 ms steps, so m_stop ends the wait. All trailing CR and LF characters are
        // stripped.
        while (!m_server.m_stop) {
            if (m_socket.canReadLine()) {
                line = m_socket.readLine();
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                return true;
            }
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            m_socket.waitForReadyRead(50);
        }
        return false;
    }

    SmtpTestServer& m_server;
    QSslSocket& m_socket;
    Message m_message;
    QString m_authUser;
};

SmtpTestServer::SmtpTestServer() : SmtpTestServer(Options()) {}

SmtpTestServer::SmtpTestServer(Options options) : m_options(std::move(options))
{
    // The certificate is only made when a TLS option is set, so plain tests never start openssl.
    if (m_options.implicitTls || m_options.offerStartTls)
        testCertificate(); // made here, on the test's thread
    std::promise<quint16> ready;
    std::future<quint16> port = ready.get_future();
    // The lambda holds ready by reference. That is safe because the constructor blocks in
    // port.get() until run() has set the port, so port() is valid once construction ends.
    m_thread = std::thread([this, &ready] { run(&ready); });
    m_port = port.get();
}

SmtpTestServer::~SmtpTestServer()
{
    // The server thread polls m_stop. join waits for any running session to end, which can include
    // a blocking wait such as the TLS handshake.
    m_stop = true;
    m_thread.join();
}

void SmtpTestServer::run(std::promise<quint16>* ready)
{
    DescriptorServer server;
    server.listen(QHostAddress::LocalHost, 0);
    ready->set_value(server.serverPort());
    while (!m_stop) {
        server.waitForNewConnection(50);
        // Connections are served one at a time in accept order; a second client waits until the
        // first session ends.
        while (!server.pending.isEmpty()) {
            QSslSocket socket;
            socket.setSocketDescriptor(server.pending.takeFirst());
            {
                std::lock_guard lock(m_mutex);
                ++m_connections;
                // The list is appended before the session runs, so m_sessions.last() in
                // Session::run() is this connection.
                m_sessions.append(QStringList());
            }
            Session(*this, socket).run();
            // Pending output is flushed first, then the socket is closed, with each wait bounded
            // to 1 s.
            if (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(1000);
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
        }
    }
}

void SmtpTestServer::script(const QString& verb, const QStringList& replies)
{
    std::lock_guard lock(m_mutex);
    // Keys are upper-cased, and repeated calls queue their replies after the earlier ones.
    m_script[verb.toUpper()] += replies;
}

QByteArray SmtpTestServer::nextScripted(const QString& verb)
{
    std::lock_guard lock(m_mutex);
    // operator[] inserts an empty queue for an unknown key. Lookups must use upper case to match
    // script().
    QStringList& queue = m_script[verb];
    return queue.isEmpty() ? QByteArray() : queue.takeFirst().toUtf8();
}

void SmtpTestServer::stall(const QString& event, int ms, int times)
{
    std::lock_guard lock(m_mutex);
    // Adds `times` entries, each used up by one nextStall(). A count of 0 or less adds none.
    for (int i = 0; i < times; ++i)
        m_stalls[event.toUpper()].append(ms);
}

int SmtpTestServer::nextStall(const QString& event)
{
    std::lock_guard lock(m_mutex);
    QList<int>& queue = m_stalls[event];
    return queue.isEmpty() ? 0 : queue.takeFirst();
}

int SmtpTestServer::connections() const
{
    // These getters copy under the lock, so the test thread can read while the server thread is
    // writing.
    std::lock_guard lock(m_mutex);
    return m_connections;
}

QStringList SmtpTestServer::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

QList<QStringList> SmtpTestServer::sessions() const
{
    std::lock_guard lock(m_mutex);
    return m_sessions;
}

QList<SmtpTestServer::Message> SmtpTestServer::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

const SmtpTestServer::Certificate& SmtpTestServer::testCertificate()
{
    // The static directory lives until the process exits, so the files stay valid for every server
    // in the process.
    static QTemporaryDir dir;
    static const Certificate certificate = [] {
        Certificate c{dir.filePath(QStringLiteral("cert.pem")), dir.filePath(QStringLiteral("key.pem"))};
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        // Makes an EC prime256v1 key and a self-signed certificate for CN=localhost. -nodes leaves
        // the key unencrypted, so QSslKey reads it without a passphrase.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), c.keyFile, QStringLiteral("-out"),
                       c.certFile, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-batch")});
        // Waits up to 30 s. On any failure the certificate has empty paths, and since it is
        // static, that failure is kept for the whole process.
        const bool ok =
            openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
        return ok ? c : Certificate();
    }();
    return certificate;
}
