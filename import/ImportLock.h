// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/StoreImportLock.h"

#include <QString>

class MyConnection;

// One import per store database at a time, whatever machine or user session
// runs it: a named lock on the store's server (GET_LOCK), taken on the local
// connection before the table folder is cleaned and held until the run ends.
// The server releases it by itself when the connection ends, so a killed copy
// never leaves it behind. A connection that dropped and reconnected has lost it.
class ImportLock : public StoreImportLock
{
public:
    // How long a copy waits for another copy's import.
    static constexpr int kDefaultWaitSeconds = 600;
    // One GET_LOCK call waits at most this long, well inside the connection's
    // read time-out; the calls repeat until the whole wait has passed.
    static constexpr int kSliceSeconds = 5;

    explicit ImportLock(MyConnection& local, int waitSeconds = kDefaultWaitSeconds);
    ~ImportLock() override;
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;

    Result acquire() override;
    void release() noexcept override;
    bool held() override;
    int waitSeconds() const override { return m_waitSeconds; }
    QString database() const override { return m_database; }
    bool taken() const { return m_taken; }
    // The name on the server, after acquire: derived from the store database's name.
    const QString& name() const { return m_name; }

    static QString nameFor(const QString& database);

private:
    bool tryFor(int seconds);

    MyConnection& m_local;
    int m_waitSeconds;
    QString m_name;
    QString m_database;
    bool m_taken = false;
};
