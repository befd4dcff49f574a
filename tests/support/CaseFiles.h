// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// Tables of cases kept as text files in tests/data, read the same way by the
// Linux tests of our imitations and by the test that runs the same cases
// through the Windows functions under Wine. Plain C++: no Qt under Wine.
// Lines are tab-separated columns; blank lines and lines starting with '#' are
// comments.
namespace CaseFiles {

inline std::filesystem::path nativePath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::vector<std::vector<std::string>> readTable(const std::string& path)
{
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> columns;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            columns.push_back(line.substr(start, tab - start));
        columns.push_back(line.substr(start));
        rows.push_back(std::move(columns));
    }
    return rows;
}

// "<repeat C N>" stands for N times the character C; anything else for itself.
inline std::string expand(const std::string& value)
{
    const std::string prefix = "<repeat ";
    if (value.rfind(prefix, 0) != 0 || value.back() != '>' || value.size() < prefix.size() + 4)
        return value;
    return std::string(std::stoul(value.substr(prefix.size() + 2)), value[prefix.size()]);
}

// "3F41" -> the bytes 0x3F 0x41.
inline std::string hexBytes(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline char32_t codePoint(const std::string& hex)
{
    return static_cast<char32_t>(std::stoul(hex, nullptr, 16));
}

// A code point as UTF-16, a surrogate pair above U+FFFF.
inline std::u16string utf16(char32_t c)
{
    if (c < 0x10000)
        return std::u16string(1, static_cast<char16_t>(c));
    c -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

} // namespace CaseFiles
