// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/MyConnection.h"

#include "platform/core/Application.h"
#include "platform/core/Exception.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include <errmsg.h>
#include <mysql.h>

namespace {

constexpr int kDefaultPort = 3306;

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

// Names and addresses only: the host goes into the client's connection
// string, where ';' or '=' would add options of the writer's choosing.
bool isPlainHost(const QString& host)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._:\\-\\[\\]]+$"));
    return plain.match(host).hasMatch();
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

QString MyConnection::describe() const
{
    const QString host = m_host.isEmpty() ? QStringLiteral("127.0.0.1") : m_host;
    const int port = m_port == 0 ? kDefaultPort : m_port;
    const QString database = m_database.isEmpty() ? QStringLiteral("(nenhum)") : m_database;
    return QStringLiteral("Conexão %1: servidor %2, porta %3, banco %4.").arg(m_label, host).arg(port).arg(database);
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

// Qt's driver passes the host to the MariaDB client as it is, and the client
// reads "key=value;..." there as a connection string. That is the one way to
// give it options Qt does not know: TCP also for "localhost", which would
// otherwise take the Unix socket and ignore the port, and the list of
// authentication methods it may use, fixed before the server says a word.
QString MyConnection::clientHostOption() const
{
    const QString host = m_host.isEmpty() ? QStringLiteral("127.0.0.1") : m_host;
    return QStringLiteral("host=%1;protocol=%2;restricted_auth=%3")
        .arg(host)
        .arg(int(MYSQL_PROTOCOL_TCP))
        .arg(QString::fromLatin1(kAllowedAuthentication));
}

void MyConnection::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        return;
    const int port = m_port == 0 ? kDefaultPort : m_port;
    if (port < kLowestPort || port > kHighestPort)
        raiseText(QStringLiteral("Porta inválida: %1 (aceitas %2 a %3).").arg(port).arg(kLowestPort).arg(kHighestPort));
    if (!m_host.isEmpty() && !isPlainHost(m_host))
        raiseText(QStringLiteral("Servidor inválido: \"%1\".").arg(m_host));
    db.setHostName(clientHostOption());
    db.setPort(port);
    db.setDatabaseName(m_database);
    db.setUserName(m_user);
    db.setPassword(m_password);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                                        "MYSQL_OPT_WRITE_TIMEOUT=%3")
                             .arg(m_timeouts.connectSeconds)
                             .arg(m_timeouts.readSeconds)
                             .arg(m_timeouts.writeSeconds));
    if (!db.open())
        fail(db.lastError());
    ++m_connectionCount;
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

QSqlQuery MyConnection::attempt(const QString& sql, const QVariantList& values, QSqlError& error)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    bool ok;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        ok = ok && query.exec();
    }
    if (!ok)
        error = query.lastError();
    return query;
}

QSqlQuery MyConnection::exec(const QString& sql, const QVariantList& values)
{
    QSqlError error;
    {
        QSqlQuery query = attempt(sql, values, error);
        if (!error.isValid())
            return query;
    }
    fail(error);
}

QSqlQuery MyConnection::execRead(const QString& sql, const QVariantList& values)
{
    QSqlError error;
    {
        QSqlQuery query = attempt(sql, values, error);
        if (!error.isValid())
            return query;
    }
    if (!isConnectionLost(error))
        fail(error);
    note(QStringLiteral("conexão %1 perdida (%2); leitura repetida numa nova conexão")
             .arg(m_label, error.nativeErrorCode()));
    close();
    error = QSqlError();
    {
        QSqlQuery query = attempt(sql, values, error);
        if (!error.isValid())
            return query;
    }
    fail(error);
}

bool MyConnection::isConnectionLost(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QString::number(CR_SERVER_GONE_ERROR) || code == QString::number(CR_SERVER_LOST);
}

void MyConnection::fail(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (isConnectionLost(error)) {
        note(QStringLiteral("conexão %1 perdida (%2); fechada, a próxima consulta conecta de novo")
                 .arg(m_label, error.nativeErrorCode()));
        close();
    }
    // The client's own text of this refusal garbles the method's name (it
    // points into a reply buffer already reused), so a line says what happened.
    const QString cause =
        error.nativeErrorCode() == QString::number(CR_PLUGIN_NOT_ALLOWED)
            ? QStringLiteral("Autenticação recusada: o servidor pediu um método que exporia a "
                             "senha; aceitos: %1.")
                  .arg(QString::fromLatin1(kAllowedAuthentication).replace(u',', QStringLiteral(", ")))
            : QString();
    raiseText(text, cause, error.nativeErrorCode().toInt());
}

void MyConnection::raiseText(const QString& clientText, const QString& cause, int errorNumber)
{
    QStringList lines;
    if (!cause.isEmpty())
        lines << cause;
    if (!m_label.isEmpty())
        lines << describe();
    if (!m_label.isEmpty() && m_noteSource) {
        const QString extra = m_noteSource();
        if (!extra.isEmpty())
            lines << extra;
    }
    if (lines.isEmpty())
        throw EDatabaseError(clientText, errorNumber);
    // The client's text stays first and as the error dialog has always shown it.
    lines.prepend(Application::errorDialogText(clientText));
    throw EDatabaseError(lines.join(QStringLiteral("\r\n")), errorNumber);
}

void MyConnection::raise(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    throw EDatabaseError(text, error.nativeErrorCode().toInt());
}

void MyConnection::note(const QString& line) const
{
    if (m_log)
        m_log(line);
}
