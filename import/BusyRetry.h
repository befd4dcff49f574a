// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>

class EDatabaseError;

// Runs the steps of a table replacement that need locks other sessions may
// hold on `ibpt`: a RENAME or DELETE waiting for a store transaction or a
// LOCK TABLES, any write waiting for a backup's global read lock. The server
// queues every later reader of the table behind such a waiting statement, so
// each wait is kept short (the session's lock wait time-outs); a step that gave
// up is tried again after a pause that lets the queue drain, until one limit for
// the whole replacement has passed.
class BusyRetry
{
public:
    struct Limits
    {
        int lockWaitSeconds;
        int pauseMs;
        int limitSeconds;
    };
    using Pause = std::function<void(int ms)>;
    using Log = std::function<void(const QString&)>;

    // The clock for the limit starts here.
    BusyRetry(const Limits& limits, Pause pause, Log log);

    // Runs step until it ends without a lock time-out or deadlock; any other
    // failure is thrown at once. Before each new try, cleanUp undoes what the
    // failed try left. When the limit has passed, throws EDatabaseError with a
    // message that names `ibpt` and the limit.
    void run(const QString& what, const std::function<void()>& step, const std::function<void()>& cleanUp = {});

    // A lock wait time-out (1205) or a deadlock (1213): another session had the table.
    static bool isBusy(const EDatabaseError& error);

    int attempts() const { return m_attempts; }

private:
    Limits m_limits;
    Pause m_pause;
    Log m_log;
    QElapsedTimer m_clock;
    int m_attempts = 0;
};
