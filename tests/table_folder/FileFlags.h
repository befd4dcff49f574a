// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Sets an inode flag (immutable, append-only) on a file or folder for the life
// of the object. The tests run as root, where permission bits stop no deletion,
// so these flags are the way to make the file system refuse one.
class ScopedFileFlag
{
public:
    enum Flag { Immutable, AppendOnly };

    ScopedFileFlag(QString path, Flag flag);
    ~ScopedFileFlag();
    ScopedFileFlag(const ScopedFileFlag&) = delete;
    ScopedFileFlag& operator=(const ScopedFileFlag&) = delete;

    bool active() const { return m_active; }
    // Why the flag could not be set, for the skip message.
    const QString& failure() const { return m_failure; }

private:
    QString m_path;
    long m_flag = 0;
    bool m_active = false;
    QString m_failure;
};
