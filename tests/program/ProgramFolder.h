// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ScratchDatabases.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A copy of the program in a temporary folder of its own, with an Admin.ini
// for the scratch databases, as a store installs it.
class ProgramFolder
{
public:
    // smtpPort: see ScratchDatabases::adminIni (0: no report address).
    explicit ProgramFolder(const ScratchDatabases& dbs, int smtpPort = 0);

    // True when the program and its Admin.ini were written.
    bool ready() const { return m_ready; }

    // The system's environment with the offscreen platform, so that windows
    // open without a display.
    static QProcessEnvironment offscreen();

    // Starts the copy from another working directory: Admin.ini must be found
    // beside the executable.
    void start(QProcess& process, const QProcessEnvironment& environment = offscreen()) const;

    // The program's log file beside it; empty while there is none.
    QString log() const;
    bool hasTableFolder() const;

private:
    QTemporaryDir m_dir;
    QString m_program;
    bool m_ready = false;
};
