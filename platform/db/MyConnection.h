// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A MySQL connection with fixed credentials whose host, port and database are
// set before use. Like the component it stands in for, a query on a closed
// connection opens it first, and every failure raises EDatabaseError with the
// database client's own message.
class MyConnection
{
public:
    MyConnection(QString user, QString password);
    ~MyConnection();
    MyConnection(const MyConnection&) = delete;
    MyConnection& operator=(const MyConnection&) = delete;

    static constexpr int kConnectionTimeoutSeconds = 200;

    // Port 0 stands for 3306 and an empty host for the local machine.
    void setHost(const QString& host) { m_host = host; }
    void setPort(int port) { m_port = port; }
    void setDatabase(const QString& database) { m_database = database; }
    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    const QString& databaseName() const { return m_database; }
    const QString& user() const { return m_user; }

    bool connected() const;
    void setConnected(bool connected);
    void open();
    void close();

    // The open connection, opened first when closed.
    QSqlDatabase database();

    // Runs one statement; values are bound positionally ('?').
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});

    // Raises EDatabaseError with the client's text of a failed query.
    [[noreturn]] static void raise(const QSqlError& error);

private:
    QString m_connectionName;
    QString m_user;
    QString m_password;
    QString m_host;
    int m_port = 0;
    QString m_database;
};
