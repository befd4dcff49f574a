// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/MyConnection.h"
#include "platform/core/BuiltInValues.h"
#include "platform/core/Exception.h"
#include "tests/support/ScratchDatabases.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestPorts.h"

#include <QProcess>
#include <QSqlError>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Unlike the bulk-insert helper, this one takes the database and password, so cases can point at
// an unknown database or give a wrong password.
std::unique_ptr<MyConnection> localConnection(const QString& database, const QString& password)
{
    auto c = std::make_unique<MyConnection>(BuiltInValues::compiled().localDbUser, password);
    c->setHost(QStringLiteral("127.0.0.1"));
    c->setPort(ScratchDatabases::port());
    c->setDatabase(database);
    return c;
}

// The message of the EDatabaseError the call raises, or "(no error)".
QString errorOf(const std::function<void()>& call)
{
    // A call that returns yields "(no error)", so cases that should succeed and cases that should
    // fail can share one EXPECT_EQ. Only EDatabaseError is caught; any other exception reaches the
    // test.
    try {
        call();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

bool isLossMessage(const QString& message)
{
    // Either text is accepted, since the test does not choose which one a dropped session
    // produces.
    return message == QStringLiteral("Server has gone away") ||
           message == QStringLiteral("Lost connection to server during query");
}

// A MariaDB of the test's own, which it can stop and start: the built-in
// local user with its password, reachable over TCP.
class PrivateServer
{
public:
    // start() runs in the constructor body. If it throws, the destructor and its stop() do not
    // run, but m_dir is still destroyed.
    PrivateServer() : m_port(TestPorts::unused()) { start(); }
    ~PrivateServer() { stop(); }

    int port() const { return m_port; }

    void start()
    {
        run(QStringLiteral("start"), {QString::number(m_port)});
        const BuiltInValues built = BuiltInValues::compiled();
        QProcess client;
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                      QStringLiteral("--socket=") + m_dir.filePath(QStringLiteral("db/mysqld.sock")),
                      QStringLiteral("-e"),
                      QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'; "
                                     "GRANT ALL ON *.* TO '%1'@'127.0.0.1'; CREATE DATABASE store;")
                          .arg(built.localDbUser, built.localDbPassword)});
        // The client gets 60 seconds. A time-out or a non-zero exit throws with the client's
        // standard error.
        if (!client.waitForFinished(60000) || client.exitCode() != 0)
            throw std::runtime_error("private MariaDB: user set-up failed: " + client.readAllStandardError());
    }
    void stop() { run(QStringLiteral("stop"), {}); }

private:
    // Runs scripts/mariadb-server from the source tree with the command, the data folder and any
    // extra arguments. A time-out after 120 seconds or a non-zero exit throws with the script's
    // standard error.
    void run(const QString& command, const QStringList& more)
    {
        QProcess script;
        script.start(TestPaths::sourceDir() + QStringLiteral("/scripts/mariadb-server"),
                     QStringList{command, m_dir.filePath(QStringLiteral("db"))} + more);
        if (!script.waitForFinished(120000) || script.exitCode() != 0)
            throw std::runtime_error("private MariaDB: " + command.toStdString() +
                                     " failed: " + script.readAllStandardError().toStdString());
    }

    // Holds the server's data folder and is removed when the PrivateServer is destroyed, after the
    // destructor's stop().
    QTemporaryDir m_dir;
    int m_port;
};

// A server that greets like MariaDB, takes the client's answer and then asks
// for the password in clear (mysql_clear_password). It prints its port, then,
// once the client has gone or the wait has passed, every byte it received.
const char* const kClearPasswordServer = R"(
import socket, struct, sys
wait = float(sys.argv[1])
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1)
print(s.getsockname()[1], flush=True)
c, _ = s.accept(); c.settimeout(wait)
def packet(seq, payload): return struct.pack("<I", len(payload))[:3] + bytes([seq]) + payload
caps = 0x1 | 0x8 | 0x200 | 0x8000 | 0x80000
scramble = b"abcdefghijklmnopqrst"
c.sendall(packet(0, b"\x0a5.5.5-10.11.6-MariaDB\x00" + struct.pack("<I", 7) + scramble[:8] + b"\x00"
    + struct.pack("<HBHH", caps & 0xffff, 8, 2, caps >> 16) + bytes([21]) + bytes(10) + scramble[8:] + b"\x00"
    + b"mysql_native_password\x00"))
received = b""
try:
    received += c.recv(65536)
    c.sendall(packet(2, b"\xfemysql_clear_password\x00"))
    while True:
        more = c.recv(65536)
        if not more: break
        received += more
except OSError:
    pass
print(received.hex(), flush=True)
)";

} // namespace

TEST(MyConnection, AQueryOnAClosedConnectionOpensIt)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    auto c = localConnection(dbs.local(), BuiltInValues::compiled().localDbPassword);
    EXPECT_FALSE(c->connected());
    // No open() is called: the query itself must open the connection.
    QSqlQuery q = c->exec(QStringLiteral("select count(*) from configuracao"));
    EXPECT_TRUE(c->connected());
    ASSERT_TRUE(q.next());
    // The scratch local database starts with an empty configuracao table.
    EXPECT_EQ(q.value(0).toInt(), 0);
    // setConnected(false) closes the connection, and connected() must follow.
    c->setConnected(false);
    EXPECT_FALSE(c->connected());
}

TEST(MyConnection, FailuresCarryTheClientsOwnMessage)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    struct Case
    {
        const char* name;
        int port;
        QString password;
        QString database;
        QString expectedPart;
    };
    // Each case fails at a different stage: no listener, authentication, then choosing the
    // database. Only a part of the message is checked, so the rest of the client's text may vary.
    const Case cases[] = {
        {"closed port", TestPorts::unused(), BuiltInValues::compiled().localDbPassword, dbs.local(),
         QStringLiteral("Can't connect")},
        {"wrong password", ScratchDatabases::port(), QStringLiteral("wrong"), dbs.local(),
         QStringLiteral("Access denied for user 'root'")},
        {"unknown database", ScratchDatabases::port(), BuiltInValues::compiled().localDbPassword,
         QStringLiteral("no_such_db"), QStringLiteral("Unknown database 'no_such_db'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = localConnection(c.database, c.password);
        // Only the closed-port case changes the port; the other cases set the scratch port again.
        conn->setPort(c.port);
        try {
            conn->open();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.expectedPart)) << e.message().toStdString();
        }
        // A failed open must leave the connection marked as not connected.
        EXPECT_FALSE(conn->connected());
    }
}

// Host and port as Admin.ini gives them: "localhost" is a TCP address like any
// other, a port outside 1-65535 is refused instead of wrapping around, and a
// host cannot smuggle client options in.
TEST(MyConnection, ServerSettingsReachTheServerAsWrittenOrAreRefused)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    struct Case
    {
        const char* name;
        QString host;
        int port;
        QString error;
    };
    // The refusals are the program's own texts, each followed after CRLF by a line naming the
    // label, host, port and database. The label "local" set below appears as "Conexão local".
    const Case cases[] = {
        {"localhost over TCP to the given port", QStringLiteral("localhost"), ScratchDatabases::port(),
         QStringLiteral("(no error)")},
        {"port above 65535", QStringLiteral("127.0.0.1"), 99999,
         QStringLiteral("Porta inválida: 99999 (aceitas 1 a 65535).\r\n"
                        "Conexão local: servidor 127.0.0.1, porta 99999, banco %1.")
             .arg(dbs.local())},
        {"negative port", QStringLiteral("127.0.0.1"), -1,
         QStringLiteral("Porta inválida: -1 (aceitas 1 a 65535).\r\n"
                        "Conexão local: servidor 127.0.0.1, porta -1, banco %1.")
             .arg(dbs.local())},
        {"host carrying client options", QStringLiteral("127.0.0.1;restricted_auth=mysql_clear_password"),
         ScratchDatabases::port(),
         QStringLiteral("Servidor inválido: \"127.0.0.1;restricted_auth=mysql_clear_password\".\r\n"
                        "Conexão local: servidor 127.0.0.1;restricted_auth=mysql_clear_password, porta %1, "
                        "banco %2.")
             .arg(ScratchDatabases::port())
             .arg(dbs.local())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = localConnection(dbs.local(), BuiltInValues::compiled().localDbPassword);
        conn->setLabel(QStringLiteral("local"));
        conn->setHost(c.host);
        conn->setPort(c.port);
        // exec is used rather than open, so the checks are met on the path of an ordinary
        // statement.
        EXPECT_EQ(errorOf([&] { conn->exec(QStringLiteral("select 1")); }), c.error);
    }
}

// A server that drops the session: the statement that met the loss fails with
// the client's text and is not repeated (it may change data), the connection
// is closed, and the next statement connects again. A read is repeated once
// on the new connection.
TEST(MyConnection, ADroppedSessionIsClosedAndTheNextQueryConnectsAgain)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    dbs.exec(dbs.local(), QStringLiteral("create table t (n int)"));
    const int idleSeconds = 1;
    struct Case
    {
        const char* name;
        std::function<void(MyConnection&)> drop;
    };
    const Case cases[] = {
        {"session killed from another connection",
         [&](MyConnection& c) {
             QSqlQuery q = c.exec(QStringLiteral("select connection_id()"));
             q.next();
             // The kill goes through the scratch helper's own session, with no database named, so
             // the connection under test learns of it only on its next statement.
             dbs.exec(QString(), QStringLiteral("KILL CONNECTION %1").arg(q.value(0).toLongLong()));
         }},
        {"idle session dropped by wait_timeout",
         [&](MyConnection& c) {
             c.exec(QStringLiteral("SET SESSION wait_timeout = %1").arg(idleSeconds));
             // Sleeping one second past wait_timeout lets the server close the idle session before
             // the insert.
             QThread::sleep(idleSeconds + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty t, so the counts checked afterwards are 0 and then 1.
        dbs.exec(dbs.local(), QStringLiteral("delete from t"));
        auto conn = localConnection(dbs.local(), BuiltInValues::compiled().localDbPassword);

        c.drop(*conn);
        const QString lost = errorOf([&] { conn->exec(QStringLiteral("insert into t values (1)")); });
        EXPECT_TRUE(isLossMessage(lost)) << lost.toStdString();
        EXPECT_FALSE(conn->connected());
        // A count of 0 proves the insert that met the loss was not sent again on a new session.
        EXPECT_EQ(dbs.scalar(dbs.local(), QStringLiteral("select count(*) from t")).toInt(), 0);

        // connectionCount must rise by exactly one, showing that the next statement opened one new
        // session.
        const quint64 sessions = conn->connectionCount();
        conn->exec(QStringLiteral("insert into t values (2)"));
        EXPECT_TRUE(conn->connected());
        EXPECT_EQ(conn->connectionCount(), sessions + 1);

        c.drop(*conn);
        // After a second drop, execRead repeats the read once on a new session and sees the single
        // row inserted with value 2.
        QSqlQuery read = conn->execRead(QStringLiteral("select count(*) from t"));
        ASSERT_TRUE(read.next());
        EXPECT_EQ(read.value(0).toInt(), 1);
    }
}

// The server stops and starts again (its data folder is made anew).
TEST(MyConnection, AServerRestartIsMetByAConnectionOfItsOwn)
{
    REQUIRE_TEST_DB();
    PrivateServer server;
    // No host is set. The failure text checked below shows that the connection reaches 127.0.0.1.
    MyConnection conn(BuiltInValues::compiled().localDbUser, BuiltInValues::compiled().localDbPassword);
    conn.setPort(server.port());
    conn.setDatabase(QStringLiteral("store"));
    conn.execRead(QStringLiteral("select 1"));

    server.stop();
    // With the server stopped, even a read fails with the client's can't-connect text and leaves
    // the connection closed.
    const QString down = errorOf([&] { conn.execRead(QStringLiteral("select 1")); });
    EXPECT_TRUE(down.startsWith(QStringLiteral("Can't connect to server on '127.0.0.1'"))) << down.toStdString();
    EXPECT_FALSE(conn.connected());

    server.start();
    // Once the server is back, execRead connects anew. select 2 returns a value different from the
    // earlier select 1.
    QSqlQuery back = conn.execRead(QStringLiteral("select 2"));
    ASSERT_TRUE(back.next());
    EXPECT_EQ(back.value(0).toInt(), 2);
}

// Every wait for a reply is bounded: a statement the server does not answer
// within the read time-out fails and leaves the connection closed.
TEST(MyConnection, AReplyThatNeverComesEndsAtTheReadTimeOut)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    const int readSeconds = 1;
    auto conn = localConnection(dbs.local(), BuiltInValues::compiled().localDbPassword);
    // Only the read time-out is shortened; the connect and write time-outs keep their defaults.
    conn->setTimeouts({MyConnection::kConnectionTimeoutSeconds, readSeconds, MyConnection::kWriteTimeoutSeconds});
    try {
        // The sleep lasts four seconds longer than the one-second read time-out, so the reply
        // cannot arrive in time.
        conn->exec(QStringLiteral("select sleep(%1)").arg(readSeconds + 4));
        ADD_FAILURE() << "the statement ended";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Lost connection to server during query"));
        EXPECT_EQ(e.errorNumber(), 2013);
    }
    EXPECT_FALSE(conn->connected());
    // After the time-out, the next read opens a new connection by itself.
    EXPECT_EQ(conn->execRead(QStringLiteral("select 3")).next(), true);
}

// A server of anyone's choosing that asks for the password in clear gets a
// refusal and not one byte of the password.
TEST(MyConnection, NeverSendsThePasswordToAServerAskingForItInClear)
{
    const QString password = QStringLiteral("s3cret-in-clear-pw");
    // No scratch database is required; the test needs only python3 to run the fake server.
    QProcess server;
    server.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kClearPasswordServer), QStringLiteral("2")});
    ASSERT_TRUE(server.waitForReadyRead(30000)) << server.readAllStandardError().toStdString();
    // The first line the script prints is the port it bound, which the system chose when given
    // port 0.
    const int port = server.readLine().trimmed().toInt();

    MyConnection conn(QStringLiteral("ruroduzavadizev"), password);
    conn.setPort(port);
    const QString error = errorOf([&] { conn.open(); });
    // The client's own text garbles the method's name; the line after it is ours.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Authentication plugin '"))) << error.toStdString();
    // The message is the client's text, then CRLF, then the program's line naming the methods it
    // accepts.
    EXPECT_TRUE(error.endsWith(QStringLiteral("' couldn't be found in restricted_auth plugin list."
                                              "\r\nAutenticação recusada: o servidor pediu um método que exporia a "
                                              "senha; aceitos: mysql_native_password, client_ed25519.")))
        << error.toStdString();
    EXPECT_FALSE(conn.connected());

    ASSERT_TRUE(server.waitForFinished(30000));
    // The script prints everything it received as hex once the client has gone or the wait has
    // passed.
    const QByteArray received = QByteArray::fromHex(server.readAllStandardOutput().trimmed());
    // A non-empty capture shows the client did answer the greeting, so the password's absence
    // means something.
    EXPECT_FALSE(received.isEmpty());
    EXPECT_FALSE(received.contains(password.toUtf8())) << received.toHex().toStdString();
}

// A rogue or impersonated server must not be able to read the store's files.
TEST(MyConnection, RefusesServerRequestsToReadLocalFiles)
{
    REQUIRE_TEST_DB();
    ScratchDatabases dbs;
    dbs.exec(dbs.local(), QStringLiteral("create table t (line text)"));
    QTemporaryFile secret;
    ASSERT_TRUE(secret.open());
    secret.write("secret line\n");
    // The flush puts the line on disk, so the file has content a server could read.
    secret.flush();

    auto c = localConnection(dbs.local(), BuiltInValues::compiled().localDbPassword);
    // The statement names a real readable file, yet it must fail, and the table must stay empty.
    EXPECT_THROW(c->exec(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t").arg(secret.fileName())),
                 EDatabaseError);
    EXPECT_EQ(dbs.scalar(dbs.local(), QStringLiteral("select count(*) from t")).toInt(), 0);
}
