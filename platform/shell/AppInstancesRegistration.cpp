// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/AppInstancesRegistration.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr quint32 kRequestMagic = 0x49425054; // "IBPT"
constexpr char kAnswerActive = 'A';
constexpr char kAnswerInactive = 'N';

QHash<QString, std::shared_ptr<AppInstancesRegistration>>& registry()
{
    static QHash<QString, std::shared_ptr<AppInstancesRegistration>> entries;
    return entries;
}

// The entries must go while the application object still exists: their
// destructors close the server and remove the lock file.
void clearRegistry()
{
    registry().clear();
}

} // namespace

QString AppInstancesRegistration::runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

std::shared_ptr<AppInstancesRegistration> AppInstancesRegistration::forKey(const QString& key)
{
    auto& entries = registry();
    auto it = entries.find(key);
    if (it != entries.end())
        return *it;
    if (entries.isEmpty())
        qAddPostRoutine(clearRegistry);
    std::shared_ptr<AppInstancesRegistration> entry(new AppInstancesRegistration(key));
    entries.insert(key, entry);
    return entry;
}

AppInstancesRegistration::AppInstancesRegistration(const QString& key)
    : m_lockPath(runtimeFolder() + QLatin1Char('/') + key + QStringLiteral(".lock")),
      m_socketPath(runtimeFolder() + QLatin1Char('/') + key + QStringLiteral(".sock")),
      m_lock(std::make_unique<QLockFile>(m_lockPath))
{
    // A live first process may hold its entry for days; only a dead holder
    // makes the lock stale, never its age.
    m_lock->setStaleLockTime(0);
    tryBecomeFirst();
}

AppInstancesRegistration::~AppInstancesRegistration()
{
    if (m_server)
        m_server->close();
    m_lock->unlock();
}

bool AppInstancesRegistration::isFirst() const
{
    return m_lock->isLocked();
}

bool AppInstancesRegistration::tryBecomeFirst()
{
    if (m_lock->isLocked())
        return true;
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            // Without a usable lock folder the guard cannot tell; never keep
            // the program from running because of that.
            qWarning("single-instance guard: cannot use %s", qPrintable(m_lockPath));
            return true;
        }
        return false;
    }
    listen();
    return true;
}

void AppInstancesRegistration::listen()
{
    // Holding the lock proves any socket file left there belongs to a process
    // that died without cleaning up.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    if (!m_server->listen(m_socketPath))
        qWarning("single-instance guard: cannot listen on %s: %s", qPrintable(m_socketPath),
                 qPrintable(m_server->errorString()));
}

void AppInstancesRegistration::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        QDataStream in(socket);
        in.startTransaction();
        quint32 magic = 0;
        QStringList commandLine;
        in >> magic >> commandLine;
        if (!in.commitTransaction())
            return; // wait for the rest of the request
        if (magic != kRequestMagic) {
            socket->abort();
            return;
        }
        // Only an entry whose guards are all inactive lets the other process
        // go on; with no guard left this process is about to end anyway.
        Guard* guard = nullptr;
        for (Guard* g : std::as_const(m_guards)) {
            if (g->active()) {
                guard = g;
                break;
            }
        }
        const bool active = guard || m_guards.isEmpty();
        socket->write(QByteArray(1, active ? kAnswerActive : kAnswerInactive));
        socket->flush();
        socket->disconnectFromServer();
        if (guard)
            guard->activate(commandLine);
    });
}

AppInstancesRegistration::Answer AppInstancesRegistration::askFirst(const QStringList& commandLine, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(qMax(1, int(qMin<qint64>(250, deadline.remainingTime()))))) {
            QByteArray request;
            QDataStream out(&request, QIODevice::WriteOnly);
            out << kRequestMagic << commandLine;
            socket.write(request);
            socket.waitForBytesWritten(int(deadline.remainingTime()));
            while (socket.bytesAvailable() < 1 && !deadline.hasExpired() &&
                   socket.waitForReadyRead(int(deadline.remainingTime()))) {
            }
            char answer = 0;
            if (!socket.getChar(&answer))
                return Answer::NoAnswer;
            return answer == kAnswerInactive ? Answer::Inactive : Answer::Active;
        }
        if (tryBecomeFirst())
            return Answer::BecameFirst;
        if (deadline.hasExpired())
            return Answer::NoAnswer;
        // Only reached in the moment between a first process taking the lock
        // and its server listening.
        QThread::msleep(20);
    }
}

void AppInstancesRegistration::attach(Guard* guard)
{
    m_guards.append(guard);
}

void AppInstancesRegistration::detach(Guard* guard)
{
    m_guards.removeAll(guard);
}
