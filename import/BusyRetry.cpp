// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/BusyRetry.h"

#include "platform/core/Exception.h"

namespace {

// The server's error numbers for "lock wait timeout exceeded" and "deadlock found", compared with
// EDatabaseError::errorNumber().
constexpr int kLockWaitTimeout = 1205;
constexpr int kDeadlock = 1213;

} // namespace

BusyRetry::BusyRetry(const Limits& limits, Pause pause, Log log)
    : m_limits(limits), m_pause(std::move(pause)), m_log(std::move(log))
{
    // The clock starts once per object, so the limit spans every run() call made through it, not
    // each step on its own.
    m_clock.start();
}

bool BusyRetry::isBusy(const EDatabaseError& error)
{
    return error.errorNumber() == kLockWaitTimeout || error.errorNumber() == kDeadlock;
}

void BusyRetry::run(const QString& what, const std::function<void()>& step, const std::function<void()>& cleanUp)
{
    // Counts busy failures for this call only, for the log; m_attempts keeps counting across every
    // call.
    int busyTries = 0;
    for (;;) {
        ++m_attempts;
        try {
            step();
            if (busyTries > 0 && m_log)
                m_log(QStringLiteral("ibpt: %1 feita na tentativa %2, após %3 s")
                          .arg(what)
                          .arg(busyTries + 1)
                          .arg(m_clock.elapsed() / 1000));
            return;
        } catch (const EDatabaseError& e) {
            if (!isBusy(e))
                throw;
            ++busyTries;
            if (m_log)
                m_log(QStringLiteral("ibpt: %1 esperou %2 s por outra sessão (tentativa %3): %4")
                          .arg(what)
                          .arg(m_limits.lockWaitSeconds)
                          .arg(busyTries)
                          .arg(e.message()));
            // Runs before the limit check, so even the last failed try is undone before the limit
            // error is thrown.
            if (cleanUp)
                cleanUp();
            // The next pause counts towards the limit, so it gives up rather than sleep past it:
            // limit 60 s, pause 2000 ms, 58.5 s gone gives 60500 >= 60000 and throws. The new
            // error keeps the server's number, so isBusy() is still true for it.
            if (m_clock.elapsed() + m_limits.pauseMs >= qint64(m_limits.limitSeconds) * 1000)
                throw EDatabaseError(QStringLiteral("A tabela ibpt ficou ocupada por outra sessão por mais de %1 s "
                                                    "(%2 tentativas); ibpt não foi alterada.")
                                         .arg(m_limits.limitSeconds)
                                         .arg(busyTries),
                                     e.errorNumber());
            if (m_pause)
                m_pause(m_limits.pauseMs);
        }
    }
}
