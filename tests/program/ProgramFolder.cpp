// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/program/ProgramFolder.h"

#include <QDir>
#include <QFile>

// Members are built in declaration order, so m_dir exists before m_program takes a path inside it.
// Each step that fails returns early and leaves m_ready false, so a test checks ready() before it
// starts the copy.
ProgramFolder::ProgramFolder(const ScratchDatabases& dbs, int smtpPort)
    : m_program(m_dir.filePath(QStringLiteral("AtualizaIbpt")))
{
    if (!QFile::copy(QStringLiteral(IBPT_PROGRAM_PATH), m_program))
        return;
    QFile ini(m_dir.filePath(QStringLiteral("Admin.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return;
    const QByteArray text = dbs.adminIni(smtpPort).toUtf8();
    // A short write also counts as failure. The folder is ready only when every byte of the ini
    // text reached the file.
    m_ready = ini.write(text) == text.size();
}

QProcessEnvironment ProgramFolder::offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void ProgramFolder::start(QProcess& process, const QProcessEnvironment& environment) const
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QDir::tempPath());
    process.start(m_program, {});
}

QString ProgramFolder::log() const
{
    QFile f(m_dir.filePath(QStringLiteral("AtualizaIbpt.log")));
    // The file is reread from disk on every call, so polling this sees lines that the running
    // program has appended since the last call.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool ProgramFolder::hasTableFolder() const
{
    return QDir(m_dir.filePath(QStringLiteral("ibpt"))).exists();
}
