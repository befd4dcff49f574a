// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/os/OsTestSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace OsTest {

fs::path fromUtf8(const std::string& utf8)
{
    // Building the path from u8string makes the bytes read as UTF-8 on both systems; on Windows a
    // plain std::string would go through the ANSI code page instead.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string toUtf8(const fs::path& path)
{
    // The generic form gives '/' separators on both systems.
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

ScratchFolder::ScratchFolder()
{
    // Mixing in the clock keeps names apart even if random_device repeats its values between runs.
    std::mt19937_64 random(std::random_device{}() ^ std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("ibpt-os-" + std::to_string(random() % 1000000000));
        // create_directory returns false when the name already exists, so a clash just tries
        // another number; after 100 clashes the constructor throws.
        if (fs::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made");
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Owner permissions are added back first, so entries made read-only by setReadOnly do not stop
    // remove_all; errors are ignored so the destructor never throws.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_path, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::string ScratchFolder::path(const std::string& name) const
{
    // An empty name gives the folder itself; path("a.csv") gives the folder, '/', then "a.csv".
    return name.empty() ? toUtf8(m_path) : toUtf8(m_path) + '/' + name;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(fromUtf8(path), std::ios::binary);
    out << bytes;
    // The stream state covers both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(fromUtf8(path), std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(fromUtf8(path), ignored);
}

void makeFolder(const std::string& path)
{
    fs::create_directories(fromUtf8(path));
}

void setReadOnly(const std::string& path)
{
    fs::permissions(fromUtf8(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

void setHiddenSystem([[maybe_unused]] const std::string& path)
{
#ifdef _WIN32
    const fs::path native = fromUtf8(path);
    // The new flags are ORed into the current attributes, so the others are kept.
    const DWORD attributes = GetFileAttributesW(native.c_str());
    SetFileAttributesW(native.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
#endif
}

bool writeToDescriptor(int fd, const std::string& bytes)
{
#ifdef _WIN32
    // Only a write of every byte in one call counts as success; a short write is a failure.
    return _write(fd, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
#else
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
#endif
}

void closeDescriptor(int fd)
{
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
}

std::vector<std::string> names(const std::string& folder)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(fromUtf8(folder)))
        found.push_back(toUtf8(entry.path().filename()));
    // Sorting makes the result independent of the order the directory lists entries in.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace OsTest
