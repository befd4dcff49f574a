// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>

// Administrator sessions on the benchmarks' MariaDB (its socket comes from
// IBPT_TEST_DB_SOCKET, set by scripts/bench). A benchmark cannot go on without
// its server, so every failure ends it with the reason on standard error.
namespace BenchDatabase {

// Prints "<program>: <text>" on standard error and ends with exit code 1.
[[noreturn]] void fail(const QString& text);

// A session of its own as root over the server's socket; an empty database
// leaves the session without a default one.
QSqlDatabase rootSession(const QString& connectionName, const QString& database = {});

void exec(QSqlDatabase& db, const QString& sql);

// The benchmark's own user, allowed everything on its database.
void grantUser(QSqlDatabase& db, const QString& database, const QString& user, const QString& password);

// Drops and creates the database (latin1, as a store's) and loads the store's
// schema into it; the session is left using it.
void freshStoreDatabase(QSqlDatabase& db, const QString& database);

} // namespace BenchDatabase
