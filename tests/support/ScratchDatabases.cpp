// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScratchDatabases.h"

#include "platform/core/BuiltInValues.h"
#include "tests/support/TestPaths.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// fetchAndAddRelaxed hands each instance in this process its own number, starting at 0. Together
// with the process id it keeps database and connection names apart between instances.
QAtomicInt g_counter;

void ensureUsers(QSqlDatabase& db)
{
    // The users are set up once per process. The flag is set only after every statement has run,
    // so a throw leaves it false and the next instance tries again.
    static bool done = false;
    if (done)
        return;
    const BuiltInValues built = BuiltInValues::compiled();
    // Each user is created if absent and then altered, so a user left with another password gets
    // the built-in one again. Only the local user receives the grant option.
    const QStringList statements = {
        QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2'")
            .arg(built.centralDbUser, built.centralDbPassword),
        QStringLiteral("ALTER USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'")
            .arg(built.centralDbUser, built.centralDbPassword),
        QStringLiteral("GRANT ALL ON *.* TO '%1'@'127.0.0.1'").arg(built.centralDbUser),
        QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2'")
            .arg(built.localDbUser, built.localDbPassword),
        QStringLiteral("ALTER USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(built.localDbUser, built.localDbPassword),
        QStringLiteral("GRANT ALL ON *.* TO '%1'@'127.0.0.1' WITH GRANT OPTION").arg(built.localDbUser),
    };
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(("test server set-up failed: " + q.lastError().text()).toStdString());
    }
    done = true;
}

} // namespace

bool ScratchDatabases::serverAvailable(QString* reason)
{
    // Both variables must be set. The port goes into adminIni(), while admin() connects through
    // the socket.
    if (qEnvironmentVariableIsEmpty("IBPT_TEST_DB_PORT") || qEnvironmentVariableIsEmpty("IBPT_TEST_DB_SOCKET")) {
        if (reason)
            *reason = QStringLiteral("no test MariaDB: run the tests through scripts/test");
        return false;
    }
    return true;
}

int ScratchDatabases::port()
{
    return qEnvironmentVariableIntValue("IBPT_TEST_DB_PORT");
}

ScratchDatabases::ScratchDatabases()
{
    // Example: in process 4242, the second instance gets n = 1, giving central_4242_1,
    // local_4242_1 and the connection prefix scratch-admin-1.
    const int n = g_counter.fetchAndAddRelaxed(1);
    const qint64 pid = QCoreApplication::applicationPid();
    m_central = QStringLiteral("central_%1_%2").arg(pid).arg(n);
    m_local = QStringLiteral("local_%1_%2").arg(pid).arg(n);
    m_connectionName = QStringLiteral("scratch-admin-%1").arg(n);

    // An empty database name gives the administrator connection with no default database. It
    // serves ensureUsers and the CREATE/DROP DATABASE statements, which must run before either
    // database exists.
    QSqlDatabase db = admin(QString());
    ensureUsers(db);
    // Dropping first removes databases already there under the same names, for example from an
    // earlier process with the same id.
    exec(QString(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_central));
    exec(QString(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_local));
    exec(QString(), QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1").arg(m_central));
    exec(QString(), QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1").arg(m_local));
    // loadSchema throws on the first failing statement, so the constructor either ends with both
    // schemas loaded or throws.
    loadSchema(m_central, TestPaths::schemaDir() + QStringLiteral("/central.sql"));
    loadSchema(m_local, TestPaths::schemaDir() + QStringLiteral("/local.sql"));
}

ScratchDatabases::~ScratchDatabases()
{
    // Nothing may leave the destructor, so a failed drop is swallowed and the connection cleanup
    // below still runs.
    try {
        exec(QString(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_central));
        exec(QString(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_local));
    } catch (...) {
    }
    // admin() names connections m_connectionName + "/" + database, so this prefix finds the
    // connections this instance opened.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(m_connectionName)) {
            // database(name, false) fetches the connection without opening it again, so it can be
            // closed and then removed.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
}

QSqlDatabase ScratchDatabases::admin(const QString& database)
{
    // Example: "scratch-admin-0/central_4242_0". One connection per database is opened and reused
    // by later calls.
    const QString name = m_connectionName + u'/' + database;
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setUserName(QStringLiteral("root"));
    db.setDatabaseName(database);
    // Connects as root through the Unix socket named in the environment, not through the TCP port.
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + qEnvironmentVariable("IBPT_TEST_DB_SOCKET"));
    if (!db.open())
        throw std::runtime_error(("cannot reach the test MariaDB: " + db.lastError().text()).toStdString());
    return db;
}

QString ScratchDatabases::adminIni(int smtpPort) const
{
    // Both sections name the same port and server and differ only in the database. arg(m_central,
    // m_local) fills %2 and %3, and lines end in CRLF.
    const QString sections = QStringLiteral("[GERENCIA]\r\nPORTA=%1\r\nSERVIDOR=127.0.0.1\r\nBANCO=%2\r\n"
                                            "[LOCAL]\r\nPORTA=%1\r\nSERVIDOR=127.0.0.1\r\nBANCO=%3\r\n")
                                 .arg(port())
                                 .arg(m_central, m_local);
    if (smtpPort == 0)
        return sections;
    return QStringLiteral("[GERAL]\r\nEMAIL1=loja@example.com\r\nCONTATO1=Gerente\r\nPORTA=%1\r\n").arg(smtpPort) +
           sections;
}

QSqlQuery ScratchDatabases::exec(const QString& database, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(admin(database));
    bool ok;
    // Without values the SQL runs as given. With values it is prepared and the values are bound
    // positionally, in list order.
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    // The error names both the SQL text and the server's message. On success the query is returned
    // positioned before its first row.
    if (!ok)
        throw std::runtime_error(("test SQL failed: " + sql + ": " + q.lastError().text()).toStdString());
    return q;
}

QVariant ScratchDatabases::scalar(const QString& database, const QString& sql)
{
    QSqlQuery q = exec(database, sql);
    // Only the first column of the first row is read. An empty result gives an invalid QVariant.
    return q.next() ? q.value(0) : QVariant();
}

void ScratchDatabases::loadSchema(const QString& database, const QString& schemaFile)
{
    QFile file(schemaFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + schemaFile).toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    QString statement;
    // A statement ends at a line whose trimmed text ends in ';'. A statement spread over several
    // lines is therefore collected whole, while a ';' inside a line does not split it. Lines
    // starting with "--" are dropped entirely.
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().startsWith(QStringLiteral("--")))
            continue;
        statement += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            exec(database, statement);
            statement.clear();
        }
    }
    // Text after the last ';' line still runs as one final statement.
    if (!statement.trimmed().isEmpty())
        exec(database, statement);
}
