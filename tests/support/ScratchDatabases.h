// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A fresh central and a fresh local database on the test MariaDB (started by
// scripts/test; its port and socket come from IBPT_TEST_DB_PORT and
// IBPT_TEST_DB_SOCKET), loaded with the project's schema files and dropped
// again at the end. The built-in users of the test build are created on first
// use with the built-in passwords, so the program connects as in a store.
class ScratchDatabases
{
public:
    ScratchDatabases();
    ~ScratchDatabases();
    ScratchDatabases(const ScratchDatabases&) = delete;
    ScratchDatabases& operator=(const ScratchDatabases&) = delete;

    // False (with the reason) when no test server is configured.
    static bool serverAvailable(QString* reason = nullptr);
    static int port();

    const QString& central() const { return m_central; }
    const QString& local() const { return m_local; }

    // The text of an Admin.ini that points the program at these databases; with
    // an SMTP port, a [GERAL] section with the store's report address and that
    // port as well (0: no [GERAL], so the run has no one to mail).
    QString adminIni(int smtpPort = 0) const;

    // Runs statements as the server's administrator, on the given database.
    QSqlQuery exec(const QString& database, const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& database, const QString& sql);
    void loadSchema(const QString& database, const QString& schemaFile);

private:
    QSqlDatabase admin(const QString& database);

    QString m_central;
    QString m_local;
    QString m_connectionName;
};

// Skips the current test when there is no test MariaDB.
#define REQUIRE_TEST_DB()                                                                                              \
    do {                                                                                                               \
        QString reason_;                                                                                               \
        if (!ScratchDatabases::serverAvailable(&reason_))                                                              \
            GTEST_SKIP() << reason_.toStdString();                                                                     \
    } while (false)
