// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class TAppInstances;

// One process's entry in the list of running processes of one executable
// path. Being first means holding the path's lock file; the first process
// also listens on the path's local socket for later processes. The entry
// lives until the application object ends, whatever the guards do.
class AppInstancesRegistration : public QObject
{
    Q_OBJECT
public:
    enum class Answer { BecameFirst, Active, Inactive, NoAnswer };

    // The process's entry for the path, entered on first use.
    static std::shared_ptr<AppInstancesRegistration> forKey(const QString& key);

    ~AppInstancesRegistration() override;

    bool isFirst() const;
    // Takes the first place when the process that held it has ended.
    bool tryBecomeFirst();

    // Asks the first process whether it is active; an active one comes to the
    // front and receives the command line. Gives up after timeoutMs.
    Answer askFirst(const QStringList& commandLine, int timeoutMs);

    void attach(TAppInstances* guard);
    void detach(TAppInstances* guard);

private:
    explicit AppInstancesRegistration(const QString& key);
    void listen();
    void serve(QLocalSocket* socket);

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QList<TAppInstances*> m_guards;
};
