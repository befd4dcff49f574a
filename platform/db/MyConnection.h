// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlError;

// A MySQL connection with fixed credentials whose host, port and database are
// set before use. Like the component it stands in for, a query on a closed
// connection opens it first, and every failure raises EDatabaseError with the
// database client's own message. A connection the server has dropped (server
// restarted, session killed, idle time-out) is closed when a query meets the
// loss, so the next query connects again.
class MyConnection
{
public:
    MyConnection(QString user, QString password);
    ~MyConnection();
    MyConnection(const MyConnection&) = delete;
    MyConnection& operator=(const MyConnection&) = delete;

    static constexpr int kConnectionTimeoutSeconds = 200;
    // Longest wait for one reply. The longest legitimate statements are the
    // table import's: a batch of a few MB into a MyISAM copy on a slow store
    // disk and the rebuild of its keys, which take seconds to tens of seconds;
    // lock waits are bounded far lower by the server's lock time-outs. Two
    // minutes leaves that room and still ends a server that hangs.
    static constexpr int kReadTimeoutSeconds = 120;
    // Longest wait to hand one packet to the server; a server that reads
    // nothing for a minute is not coming back.
    static constexpr int kWriteTimeoutSeconds = 60;
    // Authentication methods that never send the password itself: the
    // challenge-response ones. mysql_clear_password and dialog send it as it
    // is, and sha256/caching_sha2 without TLS encrypt it with a key the server
    // hands over, so a server of anyone's choosing could read it.
    static constexpr const char* kAllowedAuthentication = "mysql_native_password,client_ed25519";
    static constexpr int kLowestPort = 1;
    static constexpr int kHighestPort = 65535;

    struct Timeouts
    {
        int connectSeconds = kConnectionTimeoutSeconds;
        int readSeconds = kReadTimeoutSeconds;
        int writeSeconds = kWriteTimeoutSeconds;
    };

    // Port 0 stands for 3306 and an empty host for the local machine.
    void setHost(const QString& host) { m_host = host; }
    void setPort(int port) { m_port = port; }
    void setDatabase(const QString& database) { m_database = database; }
    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    const QString& databaseName() const { return m_database; }
    const QString& user() const { return m_user; }

    // Applied at the next connect.
    void setTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
    const Timeouts& timeouts() const { return m_timeouts; }

    // Which connection this is ("gerência", "local"). When set, every error
    // message gets a line after the client's text naming it with its host,
    // port and database.
    void setLabel(const QString& label) { m_label = label; }
    // Asked at each error for a further line (empty: none).
    void setNoteSource(std::function<QString()> source) { m_noteSource = std::move(source); }
    // Where lost connections and repeated reads are noted.
    void setLog(std::function<void(const QString&)> log) { m_log = std::move(log); }

    // "Conexão local: servidor 127.0.0.1, porta 3306, banco loja."
    QString describe() const;

    bool connected() const;
    // Counts the connections made so far: a change means a new server
    // session, which holds none of the old one's locks, variables or
    // transaction.
    quint64 connectionCount() const { return m_connectionCount; }
    void setConnected(bool connected);
    void open();
    void close();

    // The open connection, opened first when closed.
    QSqlDatabase database();

    // Runs one statement that may change data; values are bound positionally
    // ('?'). When the connection was lost, it is closed and the error raised:
    // the server may or may not have done the statement, so it is not repeated.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});

    // Runs one statement that only reads. When the connection was lost, it is
    // connected again and the statement repeated once.
    QSqlQuery execRead(const QString& sql, const QVariantList& values = {});

    // Raises the error of a query on this connection with this connection's
    // line; a lost connection is closed first.
    [[noreturn]] void fail(const QSqlError& error);

    // Client errors 2006 and 2013: the server has closed the connection. The
    // Qt driver still reports the connection open after them.
    static bool isConnectionLost(const QSqlError& error);

    // Raises EDatabaseError with the client's text of a failed query.
    [[noreturn]] static void raise(const QSqlError& error);

private:
    QString clientHostOption() const;
    [[noreturn]] void raiseText(const QString& clientText, const QString& cause = QString(), int errorNumber = 0);
    QSqlQuery attempt(const QString& sql, const QVariantList& values, QSqlError& error);
    void note(const QString& line) const;

    QString m_connectionName;
    QString m_user;
    QString m_password;
    QString m_host;
    int m_port = 0;
    QString m_database;
    Timeouts m_timeouts;
    quint64 m_connectionCount = 0;
    QString m_label;
    std::function<QString()> m_noteSource;
    std::function<void(const QString&)> m_log;
};
