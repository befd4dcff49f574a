// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/Files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

SystemError listFolder(const std::string& folder, FolderEntries& entries)
{
    // Reset first, so a failed open leaves an empty result rather than an earlier folder's.
    entries = {};
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return SystemError::last();
    // readdir leaves errno untouched at the end of the folder, so errno set to 0 before each call
    // tells the end from a read error.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st
        {
        };
        // AT_SYMLINK_NOFOLLOW makes a link to a folder count as a file; when fstatat fails the
        // entry's d_type decides, and DT_UNKNOWN then counts as a file.
        const bool folderEntry = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                                     ? S_ISDIR(st.st_mode)
                                     : entry->d_type == DT_DIR;
        if (folderEntry)
            entries.hasFolders = true;
        else
            entries.files.emplace_back(entry->d_name);
        errno = 0;
    }
    const SystemError error(errno);
    ::closedir(dir);
    return error;
}

bool isFolder(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows links, so here a link to a folder is a folder, unlike in listFolder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

SystemError deleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? SystemError() : SystemError::last();
}

SystemError removeFolder(const std::string& path)
{
    // A folder has no attributes to clear here: its own permission bits do not
    // keep it from being removed.
    return ::rmdir(path.c_str()) == 0 ? SystemError() : SystemError::last();
}

SystemError moveNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // Only the errors saying the flag is unsupported lead to the fallback; EEXIST and every other
    // error return at once.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return SystemError::last();
    // File systems without the flag: link() also refuses an existing target.
    if (::link(from.c_str(), to.c_str()) != 0)
        return SystemError::last();
    // When the source cannot be unlinked, the new link is removed again so the file does not stay
    // under both names; the unlink error is returned.
    if (::unlink(from.c_str()) != 0) {
        const SystemError error = SystemError::last();
        ::unlink(to.c_str());
        return error;
    }
    return {};
}

int openForAppend(const std::string& path, SystemError& error)
{
    // 0644 applies only when the file is created, reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    error = fd < 0 ? SystemError::last() : SystemError();
    return fd;
}

} // namespace os
