// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>

// The error numbers the tables of cases expect, as each system numbers them.
namespace Codes {
// errno values of Linux.
constexpr int kLinuxNotFound = ENOENT;
constexpr int kLinuxExists = EEXIST;
constexpr int kLinuxNotEmpty = ENOTEMPTY;
constexpr int kLinuxIsFolder = EISDIR;
constexpr int kLinuxNotFolder = ENOTDIR;
constexpr int kLinuxNoSpace = ENOSPC;
// GetLastError() values of Windows (winerror.h), written out so that the
// tables compile on both systems.
constexpr int kWinFileNotFound = 2;
constexpr int kWinPathNotFound = 3;
constexpr int kWinAccessDenied = 5;
constexpr int kWinSharingViolation = 32;
constexpr int kWinDiskFull = 112;
constexpr int kWinDirNotEmpty = 145;
constexpr int kWinAlreadyExists = 183;
} // namespace Codes
