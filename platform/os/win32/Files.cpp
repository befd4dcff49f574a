// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/Files.h"

#include "platform/os/win32/WideText.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace os {

using win32::widePath;

SystemError listFolder(const std::string& folder, FolderEntries& entries)
{
    entries = {};
    WIN32_FIND_DATAW found{};
    // The "\*" pattern lists every entry of the folder, given as its wide path.
    const HANDLE search = ::FindFirstFileW((widePath(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return SystemError::last();
    do {
        const std::wstring name = found.cFileName;
        // continue in a do-while jumps to the condition, so skipping "." and ".." still advances
        // the search.
        if (name == L"." || name == L"..")
            continue;
        // A link to a folder (a reparse point) is a folder here, as the system treats it.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            entries.hasFolders = true;
        else
            entries.files.push_back(win32::narrow(name));
    } while (::FindNextFileW(search, &found));
    // The loop ends when FindNextFileW fails: ERROR_NO_MORE_FILES is the normal end, any other
    // code is returned with the names read so far kept in entries.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? SystemError() : SystemError(static_cast<int>(error));
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    // INVALID_FILE_ATTRIBUTES stands for a missing or unreadable path, both giving false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

SystemError deleteFile(const std::string& path)
{
    return ::DeleteFileW(widePath(path).c_str()) ? SystemError() : SystemError::last();
}

SystemError removeFolder(const std::string& path)
{
    const std::wstring wide = widePath(path);
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::RemoveDirectoryW(wide.c_str()) ? SystemError() : SystemError::last();
}

SystemError moveNoReplace(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return ::MoveFileW(widePath(from).c_str(), widePath(to).c_str()) ? SystemError() : SystemError::last();
}

int openForAppend(const std::string& path, SystemError& error)
{
    // Write access, not only append: a download that starts over empties the file.
    const HANDLE file = ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemError::last();
        return -1;
    }
    // _O_APPEND marks the descriptor for the runtime only; AppendFile's writes go through the
    // handle and seek to the end themselves.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        // _open_osfhandle gives no Windows error code, so a fixed one is reported, and the handle
        // is closed since no descriptor owns it.
        error = SystemError(ERROR_TOO_MANY_OPEN_FILES);
        ::CloseHandle(file);
        return -1;
    }
    error = {};
    return fd;
}

} // namespace os
