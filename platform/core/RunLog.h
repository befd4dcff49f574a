// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's own plain-text log beside its executable. The tool runs
// unattended and its dialogs vanish once closed, so every start, every step of
// a run and every error is written here with a timestamp. The file is rotated
// at a bounded size (one older file kept). Writing never fails the program.
class RunLog
{
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // An empty path gives a log that writes nothing.
    explicit RunLog(QString path = QString(), qint64 maxBytes = kMaxBytes);

    void write(const QString& line) noexcept;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    qint64 m_maxBytes;
};
