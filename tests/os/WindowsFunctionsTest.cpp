// SPDX-License-Identifier: GPL-3.0-or-later
// The cases our imitations of two Windows services are tested with on Linux
// (the profile-file reader, the Windows-1252 conversion), run here through the
// Windows functions themselves: GetPrivateProfileStringW, MultiByteToWideChar
// and WideCharToMultiByte. Built for Windows only and run under Wine.
#include "tests/support/CaseFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// The code page number handed to the conversion functions.
constexpr UINT kWindows1252 = 1252;

std::string dataFile(const std::string& name)
{
    return std::string(IBPT_TEST_DATA_DIR) + '/' + name;
}

std::wstring wide(const std::string& utf8)
{
    // UTF-8 never yields more UTF-16 units than it has bytes, so the input size is enough; the
    // string is cut to the count written, and a failure (0) gives an empty string.
    std::wstring out(utf8.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                      static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

std::string utf8(const wchar_t* text, int length)
{
    // One UTF-16 unit makes at most 3 UTF-8 bytes and a surrogate pair makes 4 from 2 units, so 3
    // per unit is enough.
    std::string out(static_cast<std::size_t>(length) * 3, '\0');
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

std::string to1252(const std::u16string& text, DWORD flags)
{
    // The cast holds because wchar_t is 16 bits on Windows.
    const auto* source = reinterpret_cast<const wchar_t*>(text.data());
    // Sixteen bytes are room for the single characters the tests convert.
    std::array<char, 16> out{};
    const int n = WideCharToMultiByte(kWindows1252, flags, source, static_cast<int>(text.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    return std::string(out.data(), static_cast<std::size_t>(std::max(n, 0)));
}

} // namespace

TEST(WindowsProfileFunctions, GiveWhatTheCaseFileSaysForEveryLookup)
{
    // The reader keeps values of up to 2047 characters: a buffer of 2048.
    std::array<wchar_t, 2048> buffer{};
    for (const auto& row : CaseFiles::readTable(dataFile("profile/cases.txt"))) {
        ASSERT_GE(row.size(), 4u);
        SCOPED_TRACE(row[0] + " [" + row[1] + "] " + row[2]);
        // When a fifth column is present, it is expected in place of the fourth.
        const std::string& expected = row.size() > 4 ? row[4] : row[3];
        std::wstring path = wide(dataFile("profile/" + row[0]));
        // The case file uses '/'; the profile function is given Windows separators.
        std::replace(path.begin(), path.end(), L'/', L'\\');
        // "<absent>" is what comes back when the lookup finds nothing; the returned length
        // excludes the terminator and sizes the conversion below.
        const DWORD length = GetPrivateProfileStringW(wide(row[1]).c_str(), wide(row[2]).c_str(), L"<absent>",
                                                      buffer.data(), buffer.size(), path.c_str());
        EXPECT_EQ(utf8(buffer.data(), static_cast<int>(length)), CaseFiles::expand(expected));
    }
}

TEST(WindowsCodePage1252, EveryByteStandsForTheCharacterTheTableSaysAndBack)
{
    for (const auto& row : CaseFiles::readTable(dataFile("cp1252/bytes.txt"))) {
        ASSERT_EQ(row.size(), 2u);
        SCOPED_TRACE(row[0]);
        const std::string byte = CaseFiles::hexBytes(row[0]);
        wchar_t decoded[4] = {};
        // Each byte must decode to exactly one UTF-16 unit.
        ASSERT_EQ(MultiByteToWideChar(kWindows1252, 0, byte.data(), 1, decoded, 4), 1);
        EXPECT_EQ(static_cast<char32_t>(decoded[0]), CaseFiles::codePoint(row[1]));
        const std::u16string back(1, static_cast<char16_t>(decoded[0]));
        // Both with and without best-fit mapping, every byte must convert back to itself.
        EXPECT_EQ(to1252(back, WC_NO_BEST_FIT_CHARS), byte);
        EXPECT_EQ(to1252(back, 0), byte);
    }
}

TEST(WindowsCodePage1252, CharactersOutsideTheCodePage)
{
    for (const auto& row : CaseFiles::readTable(dataFile("cp1252/outside.txt"))) {
        ASSERT_EQ(row.size(), 5u);
        SCOPED_TRACE(row[0] + " " + row[4]);
        const std::u16string text = CaseFiles::utf16(CaseFiles::codePoint(row[0]));
        // Column 2 is the result without best-fit mapping, column 3 the default one; column 1 is
        // not used here.
        EXPECT_EQ(to1252(text, WC_NO_BEST_FIT_CHARS), CaseFiles::hexBytes(row[2]));
        EXPECT_EQ(to1252(text, 0), CaseFiles::hexBytes(row[3]));
    }
}
