// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/table_folder/FileFlags.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Turns one inode flag bit on or off by reading the file's current flags and writing them back
// with only that bit changed. It returns false when the open or either ioctl fails, and leaves the
// errno of the failing step in error.
bool changeFlag(const QString& path, long flag, bool on, int& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    long flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | flag) : (flags & ~flag);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // errno is saved before close, which could overwrite it. On success it holds whatever errno
    // was last set, so callers read it only when this returns false.
    error = errno;
    ::close(fd);
    return ok;
}

} // namespace

ScopedFileFlag::ScopedFileFlag(QString path, Flag flag)
    : m_path(std::move(path)), m_flag(flag == Immutable ? FS_IMMUTABLE_FL : FS_APPEND_FL)
{
    int error = 0;
    m_active = changeFlag(m_path, m_flag, true, error);
    if (!m_active)
        m_failure = QStringLiteral("the file system refuses inode flags here (%1): %2")
                        .arg(QString::fromLocal8Bit(std::strerror(error)), m_path);
}

ScopedFileFlag::~ScopedFileFlag()
{
    int error = 0;
    // The flag is cleared only if the constructor set it. A failure to clear it is ignored.
    if (m_active)
        changeFlag(m_path, m_flag, false, error);
}
