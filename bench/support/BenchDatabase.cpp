// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/BenchDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>

namespace BenchDatabase {

// Declared [[noreturn]] in the header, so callers may treat a call as the end of their path;
// std::exit runs no destructors for local objects, such as open sessions.
void fail(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    std::exit(1);
}

QSqlDatabase rootSession(const QString& connectionName, const QString& database)
{
    // Qt keeps the session under connectionName until removeDatabase is called; callers let the
    // returned object go out of scope first and then remove the name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    // Root logs in with no password, over the Unix socket named by IBPT_TEST_DB_SOCKET rather than
    // TCP.
    db.setUserName(QStringLiteral("root"));
    if (!database.isEmpty())
        db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + qEnvironmentVariable("IBPT_TEST_DB_SOCKET"));
    if (!db.open())
        fail(QStringLiteral("cannot reach the MariaDB: ") + db.lastError().text());
    return db;
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    // Any failing statement ends the process, so no caller checks a result; the rows of a SELECT
    // are dropped along with q.
    if (!q.exec(sql))
        fail(sql + QStringLiteral(": ") + q.lastError().text());
}

void grantUser(QSqlDatabase& db, const QString& database, const QString& user, const QString& password)
{
    exec(db, QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(user, password));
    exec(db, QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'127.0.0.1'").arg(database, user));
}

void freshStoreDatabase(QSqlDatabase& db, const QString& database)
{
    // Dropping first gives each run the bare schema, whatever an earlier run left in the database.
    exec(db, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    exec(db, QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1").arg(database));
    // USE makes the unqualified names in local.sql land in this database.
    exec(db, QStringLiteral("USE `%1`").arg(database));
    QFile schema(QStringLiteral(IBPT_SCHEMA_DIR "/local.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + schema.fileName());
    // One statement ends with the line that ends in ';'; comment lines are left out.
    QString statement;
    for (const QString& line : QString::fromUtf8(schema.readAll()).split(u'\n')) {
        // A line is skipped only when its trimmed text starts with "--"; text after a statement on
        // the same line stays in it. Lines "CREATE TABLE t (", "  a INT", ");" go out as one exec.
        if (line.trimmed().startsWith(QStringLiteral("--")))
            continue;
        statement += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            exec(db, statement);
            statement.clear();
        }
    }
    // Text after the last ';' still runs as one final statement; blank trailing lines alone are
    // skipped by the trimmed test.
    if (!statement.trimmed().isEmpty())
        exec(db, statement);
}

} // namespace BenchDatabase
