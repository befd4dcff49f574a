// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Helpers of the operating-system layer's tests, in plain C++ so that the same
// tests run natively on Linux and cross-built under Wine.
namespace OsTest {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// What a case gives on each system: an error code as that system numbers it
// (0 for success).
struct PerSystem
{
    int linux;
    int windows;
    int here() const { return kWindows ? windows : linux; }
};

std::filesystem::path fromUtf8(const std::string& utf8);
std::string toUtf8(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with everything
// in it (read-only entries included) when the object dies.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, or a name inside it, as a UTF-8 path with '/' separators.
    std::string path(const std::string& name = {}) const;

private:
    std::filesystem::path m_path;
};

void writeFile(const std::string& path, const std::string& bytes);
// The file's bytes, or "<missing>".
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeFolder(const std::string& path);
// The read-only attribute on Windows, the write bits cleared on Linux.
void setReadOnly(const std::string& path);
// Hidden and system attributes on Windows; nothing on Linux, where a leading
// dot in the name is what hides a file.
void setHiddenSystem(const std::string& path);
// Writing and closing a C runtime file descriptor, as each system spells it.
bool writeToDescriptor(int fd, const std::string& bytes);
void closeDescriptor(int fd);
// Every name directly in a folder, sorted.
std::vector<std::string> names(const std::string& folder);

} // namespace OsTest
