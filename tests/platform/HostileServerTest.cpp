// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
constexpr int kServerStartMs = 10000;
constexpr int kServerEndMs = 30000;

// tests/platform/hostile_mysql_server.py: accepts any login, answers the first
// `answered` queries with OK and the next with a request for a local file.
class HostileServer
{
public:
    HostileServer(const QString& wantedFile, const QString& receivedPath, int answered)
    {
        m_process.start(kPython, {TestPaths::sourceDir() + QStringLiteral("/tests/platform/hostile_mysql_server.py"),
                                  wantedFile, receivedPath, QString::number(answered)});
        if (m_process.waitForStarted(kServerStartMs) && m_process.waitForReadyRead(kServerStartMs))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~HostileServer()
    {
        if (!m_process.waitForFinished(kServerEndMs))
            m_process.kill();
    }

    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace

// A server, or anyone who takes its place on the network, may answer any query
// with a request to read a file of the client's choosing: the driver's open
// (which sets the character set with a query of its own) and every later query
// must refuse it and send nothing of the file.
TEST(HostileServer, ARequestForALocalFileGetsNothingOfIt)
{
    if (!QFile::exists(kPython))
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("Admin.ini"));
    const QByteArray secret = "senha-da-loja-8f3a";
    {
        QFile file(secretPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[LOCAL]\nSenha=" + secret + "\n");
    }
    struct Case
    {
        const char* name;
        int answered;
    };
    const Case cases[] = {{"the driver's own query while opening", 0}, {"an ordinary query", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString receivedPath = dir.filePath(QStringLiteral("received.bin"));
        HostileServer server(secretPath, receivedPath, c.answered);
        ASSERT_NE(server.port(), 0);
        {
            MyConnection connection(QStringLiteral("root"), QStringLiteral("senha"));
            connection.setHost(QStringLiteral("127.0.0.1"));
            connection.setPort(server.port());
            connection.setDatabase(QStringLiteral("loja"));
            try {
                connection.exec(QStringLiteral("SELECT COUNT(*) FROM ibpt"));
                ADD_FAILURE() << "the query succeeded";
            } catch (const EDatabaseError&) {
                // Refused by the client or ended by the server: either way an error.
            }
        }
        QFile received(receivedPath);
        ASSERT_TRUE(received.open(QIODevice::ReadOnly));
        const QByteArray bytes = received.readAll();
        EXPECT_FALSE(bytes.contains(secret));
        EXPECT_FALSE(bytes.contains("Senha="));
        // The client's answer to the request: an empty packet, the protocol's "no file".
        EXPECT_TRUE(bytes.contains(QByteArray("\x00\x00\x00\x02", 4))) << bytes.toHex().toStdString();
    }
}
