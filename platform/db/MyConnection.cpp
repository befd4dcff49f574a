// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/MyConnection.h"

#include "platform/core/Exception.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>

#include <mysql.h>

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("myconnection-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Qt's driver has no switch for it, so local-infile is turned off on the
// client handle itself: the client then refuses a server's request to read a
// local file (LOAD DATA LOCAL), whoever the server is.
void refuseLocalInfile(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0)
        throw EDatabaseError(QStringLiteral("unexpected MySQL client handle"));
    if (MYSQL* mysql = *static_cast<MYSQL* const*>(handle.data())) {
        unsigned int off = 0;
        mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &off);
        // The client checks the flag of the live connection, fixed at connect time.
        mysql->client_flag &= ~static_cast<unsigned long>(CLIENT_LOCAL_FILES);
    }
}

} // namespace

MyConnection::MyConnection(QString user, QString password)
    : m_connectionName(nextConnectionName()), m_user(std::move(user)), m_password(std::move(password))
{
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName);
}

MyConnection::~MyConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool MyConnection::connected() const
{
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

void MyConnection::setConnected(bool connected)
{
    if (connected)
        open();
    else
        close();
}

void MyConnection::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        return;
    db.setHostName(m_host.isEmpty() ? QStringLiteral("127.0.0.1") : m_host);
    db.setPort(m_port == 0 ? 3306 : m_port);
    db.setDatabaseName(m_database);
    db.setUserName(m_user);
    db.setPassword(m_password);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(kConnectionTimeoutSeconds));
    if (!db.open())
        raise(db.lastError());
    refuseLocalInfile(db);
}

void MyConnection::close()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    db.close();
}

QSqlDatabase MyConnection::database()
{
    open();
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlQuery MyConnection::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (values.isEmpty()) {
        if (!query.exec(sql))
            raise(query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        raise(query.lastError());
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec())
        raise(query.lastError());
    return query;
}

void MyConnection::raise(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    throw EDatabaseError(text, error.nativeErrorCode().toInt());
}
