// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/shell/AppInstancesRegistration.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The single-instance guard. The processes started from one executable path
// (compared case-insensitively) share a list whose first entry is the process
// holding a lock file; that process also listens on a local socket. A later
// process asks the first one to come to the front, hands it its command line
// and ends. The operating system releases the lock of a process that crashes
// or is killed, so no stale entry blocks later starts; copies in different
// folders use different keys and never see each other.
class TAppInstances : public QObject, public AppInstancesRegistration::Guard
{
    Q_OBJECT
public:
    using Activate = std::function<void()>;
    using CommandLine = std::function<void(const QStringList&)>;
    using EndProcess = std::function<void()>;

    // The first guard of a process (per executable path) enters the process
    // into the list; it stays there until the process ends. An empty path
    // stands for the running executable.
    explicit TAppInstances(QString executablePath = {}, QObject* parent = nullptr);
    ~TAppInstances() override;

    // What the first process does when a later one asks: bring its window to
    // the front. Without a handler it raises its visible top-level windows.
    void setOnActivate(Activate handler) { m_onActivate = std::move(handler); }
    // Receives the later process's command line; the program makes no use of it.
    void setOnCommandLine(CommandLine handler) { m_onCommandLine = std::move(handler); }
    // How this process ends when another one is first; by default at once with
    // exit code 0. Tests replace it to observe the decision.
    void setEndProcess(EndProcess action) { m_endProcess = std::move(action); }

    // An inactive guard neither ends its own process nor keeps others out.
    bool active() const override { return m_active; }
    void setActive(bool active) { m_active = active; }

    // Looks up this process in the list. When another live process of the
    // same program is listed first and does not answer that it is inactive,
    // it is asked to come to the front, gets this process's command line, and
    // this process ends. Returns true when this process goes on.
    bool check();

    // True while this process is the first of the list.
    bool isFirst() const;

    // The key of the shared list for an executable path.
    static QString keyFor(const QString& executablePath);

    // Called by the registration when a later process asks.
    void activate(const QStringList& commandLine) override;

private:
    std::shared_ptr<AppInstancesRegistration> m_registration;
    Activate m_onActivate;
    CommandLine m_onCommandLine;
    EndProcess m_endProcess;
    bool m_active = true;
};
