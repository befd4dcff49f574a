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

// One process's entry in the list of running processes of one executable
// path. Being first means holding the path's lock file; the first process
// also listens on the path's local socket for later processes. The entry
// lives until the application object ends, whatever the guards do.
class AppInstancesRegistration : public QObject
{
    Q_OBJECT
public:
    enum class Answer { BecameFirst, Active, Inactive, NoAnswer };

    // A guard attached to the entry, as the entry sees it when a later
    // process asks (TAppInstances is one).
    class Guard
    {
    public:
        virtual ~Guard() = default;
        virtual bool active() const = 0;
        // Brings the process to the front and takes the later one's command line.
        virtual void activate(const QStringList& commandLine) = 0;
    };

    // The folder holding the lock files and sockets (per user).
    static QString runtimeFolder();

    // The process's entry for the path, entered on first use.
    static std::shared_ptr<AppInstancesRegistration> forKey(const QString& key);

    ~AppInstancesRegistration() override;

    bool isFirst() const;
    // Takes the first place when the process that held it has ended.
    bool tryBecomeFirst();

    // Asks the first process whether it is active; an active one comes to the
    // front and receives the command line. Gives up after timeoutMs.
    Answer askFirst(const QStringList& commandLine, int timeoutMs);

    void attach(Guard* guard);
    void detach(Guard* guard);

private:
    explicit AppInstancesRegistration(const QString& key);
    void listen();
    void serve(QLocalSocket* socket);

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QList<Guard*> m_guards;
};
