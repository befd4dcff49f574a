// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportLock.h"

#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>

namespace {

// GET_LOCK names are shared by the whole server, so the prefix plus the database name keeps the
// imports of stores sharing one server apart.
const QString kPrefix = QStringLiteral("AtualizaIbpt:");
// MySQL refuses lock names longer than this.
constexpr qsizetype kMaxNameLength = 64;

} // namespace

ImportLock::ImportLock(MyConnection& local, int waitSeconds) : m_local(local), m_waitSeconds(waitSeconds) {}

ImportLock::~ImportLock()
{
    release();
}

QString ImportLock::nameFor(const QString& database)
{
    // Database names are compared without case, as on the stores' Windows servers.
    const QString lowered = database.toLower();
    QString name = kPrefix + lowered;
    // A long name becomes the prefix plus the 40 hex digits of the SHA-1 of the lowered name: 13 +
    // 40 = 53 characters, within the limit, and still the same for any case of the name.
    if (name.size() > kMaxNameLength)
        name =
            kPrefix + QString::fromLatin1(QCryptographicHash::hash(lowered.toUtf8(), QCryptographicHash::Sha1).toHex());
    return name;
}

bool ImportLock::tryFor(int seconds)
{
    QSqlQuery q = m_local.exec(QStringLiteral("SELECT GET_LOCK(?, ?)"), {m_name, seconds});
    // GET_LOCK gives 1 when taken, 0 when the wait ran out (false here) and NULL on a server
    // error, which is thrown.
    if (!q.next() || q.value(0).isNull())
        throw EDatabaseError(QStringLiteral("O servidor da loja recusou a trava %1 da importação.").arg(m_name));
    return q.value(0).toInt() == 1;
}

ImportLock::Result ImportLock::acquire()
{
    QSqlQuery db = m_local.exec(QStringLiteral("SELECT DATABASE()"));
    m_database = db.next() ? db.value(0).toString() : QString();
    m_name = nameFor(m_database);
    // A try with no wait first is what tells Taken apart from TakenAfterWait.
    if (tryFor(0)) {
        m_taken = true;
        return Result::Taken;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = qint64(m_waitSeconds) * 1000 - clock.elapsed();
        if (left <= 0)
            return Result::Busy;
        // The time left is rounded up to whole seconds and capped at the slice: 2300 ms left gives
        // 3 s, 12000 ms gives 5 s, so the last slice may run up to a second past the wait.
        const int slice = int(std::min<qint64>(kSliceSeconds, (left + 999) / 1000));
        if (tryFor(slice)) {
            m_taken = true;
            return Result::TakenAfterWait;
        }
    }
}

void ImportLock::release() noexcept
{
    if (!m_taken)
        return;
    // Cleared before the call, so a failing RELEASE_LOCK is never tried again by the destructor.
    m_taken = false;
    try {
        m_local.exec(QStringLiteral("SELECT RELEASE_LOCK(?)"), {m_name});
    } catch (...) {
        // A lost connection has released it with the session.
    }
}

bool ImportLock::held()
{
    if (!m_taken)
        return false;
    // Asks the server instead of trusting m_taken. After a reconnect the lock belongs to another
    // connection id or to none (NULL), and both read as not held.
    QSqlQuery q = m_local.exec(QStringLiteral("SELECT IS_USED_LOCK(?) = CONNECTION_ID()"), {m_name});
    return q.next() && q.value(0).toInt() == 1;
}
