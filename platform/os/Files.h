// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/os/SystemError.h"

#include <string>
#include <vector>

// The file and folder operations of the table folder and the download. Paths
// are UTF-8 on both systems: one text type for callers, which Windows' wide
// calls receive converted (std::filesystem::path would read a narrow string in
// the ANSI code page there). Both '/' and '\' separate folders on Windows.
namespace os {

// What lies directly in a folder.
struct FolderEntries
{
    // The names of the files, hidden, system and read-only ones included, in the
    // order the system lists them. On Linux a link is a file, even one to a
    // folder (deleting it removes only the link); on Windows a link to a folder
    // is marked as a folder and cannot be deleted as a file, so it counts as one.
    std::vector<std::string> files;
    // Whether the folder holds any folder; their contents are not looked at.
    bool hasFolders = false;
};

SystemError listFolder(const std::string& folder, FolderEntries& entries);

bool isFolder(const std::string& path);

SystemError deleteFile(const std::string& path);

// Clears the folder's attributes to normal (a read-only folder cannot be
// removed on Windows) and removes it; fails when it still holds anything.
SystemError removeFolder(const std::string& path);

// Gives a file a new name that must not exist yet; an existing target is never
// replaced and the call fails instead.
SystemError moveNoReplace(const std::string& from, const std::string& to);

// Opens a file for appending, creating it when missing, with others denied
// writing on Windows. The result is a C runtime file descriptor that the caller
// closes; -1 on failure, with error set.
int openForAppend(const std::string& path, SystemError& error);

} // namespace os
