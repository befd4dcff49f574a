// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/RunLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

RunLog::RunLog(QString path, qint64 maxBytes) : m_path(std::move(path)), m_maxBytes(maxBytes) {}

void RunLog::write(const QString& line) noexcept
{
    // An empty path makes the log a no-op.
    if (m_path.isEmpty())
        return;
    try {
        // A missing file has size 0, so only an existing file at or past m_maxBytes is rotated: it
        // becomes path.1, replacing any older path.1, and the line below starts a new file.
        if (QFileInfo(m_path).size() >= m_maxBytes) {
            const QString older = m_path + QStringLiteral(".1");
            QFile::remove(older);
            QFile::rename(m_path, older);
        }
        QFile file(m_path);
        // When the file cannot be opened, the line is dropped without a sign.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        QString text = line;
        // CR LF is replaced before a lone LF so it becomes one " | " rather than two, and each
        // entry stays on a single line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" | ")).replace(u'\n', QStringLiteral(" | "));
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        file.write((stamp + u' ' + text + u'\n').toUtf8());
    } catch (...) {
        // The log is a help, never a reason to fail.
    }
}
