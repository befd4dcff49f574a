// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/AppendFile.h"

#include "tests/os/OsTestSupport.h"
#include "tests/os/SystemCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace OsTest;
using namespace Codes;

namespace {

// One step of a download on its partial file: a write, or a truncation when
// the server starts over.
struct Step
{
    bool truncate;
    std::string bytes;
};

Step write(std::string bytes)
{
    return {false, std::move(bytes)};
}

const Step kTruncate{true, {}};

} // namespace

// The partial file as a download leaves it: a later download resumes it, a
// server that starts over empties it first.
TEST(OsAppendFile, WritesGoToTheEndAndTruncationStartsOver)
{
    struct Case
    {
        const char* what;
        const char* before; // nullptr: no file yet
        std::vector<Step> steps;
        std::string after;
    };
    const std::string large(3 * 1024 * 1024 + 7, 'x');
    const Case cases[] = {
        {"new file", nullptr, {write("0;1;2"), write(";3")}, "0;1;2;3"},
        {"resumed file", "0;1;", {write("2;3")}, "0;1;2;3"},
        {"nothing written", "0;1;", {write("")}, "0;1;"},
        {"server starts over", "0;1;", {kTruncate, write("A;B")}, "A;B"},
        {"starts over twice", "0;1;", {write("2"), kTruncate, write("A"), kTruncate, write("B")}, "B"},
        {"emptied", "0;1;", {kTruncate}, ""},
        {"one large write", nullptr, {write(large)}, large},
        {"binary bytes", "\r\n", {write(std::string("\0\x1a\r\n\xff", 5))}, std::string("\r\n\0\x1a\r\n\xff", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const std::string path = dir.path("TabelaIBPTaxRJ.csv.part");
        if (c.before)
            writeFile(path, c.before);
        os::AppendFile file;
        ASSERT_EQ(file.open(path).code(), 0);
        EXPECT_TRUE(file.isOpen());
        std::int64_t size = -1;
        ASSERT_EQ(file.size(size).code(), 0);
        EXPECT_EQ(size, c.before ? static_cast<std::int64_t>(std::string(c.before).size()) : 0);
        for (const Step& step : c.steps) {
            const os::SystemError error =
                step.truncate ? file.truncate() : file.write(step.bytes.data(), step.bytes.size());
            EXPECT_EQ(error.code(), 0);
        }
        ASSERT_EQ(file.size(size).code(), 0);
        EXPECT_EQ(size, static_cast<std::int64_t>(c.after.size()));
        // Readers see every byte while it is still open.
        EXPECT_EQ(readFile(path), c.after);
        EXPECT_EQ(file.close().code(), 0);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.close().code(), 0);
        EXPECT_EQ(readFile(path), c.after);
    }
}

TEST(OsAppendFile, OpeningFailsWithTheSystemsError)
{
    struct Case
    {
        const char* what;
        const char* name;
        PerSystem expected;
    };
    const Case cases[] = {
        {"missing folder", "nenhuma/x.part", {kLinuxNotFound, kWinPathNotFound}},
        {"a folder", "pasta", {kLinuxIsFolder, kWinAccessDenied}},
    };
    ScratchFolder dir;
    makeFolder(dir.path("pasta"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::AppendFile file;
        EXPECT_EQ(file.open(dir.path(c.name)).code(), c.expected.here());
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.close().code(), 0);
    }

    // Only one download writes the partial file: Windows refuses a second writer.
    const std::string path = dir.path("TabelaIBPTaxRJ.csv.part");
    os::AppendFile first;
    ASSERT_EQ(first.open(path).code(), 0);
    os::AppendFile second;
    const PerSystem secondWriter{0, kWinSharingViolation};
    EXPECT_EQ(second.open(path).code(), secondWriter.here());
}

// A full disk gives the system's own number and words: on Windows a
// GetLastError code, never the C runtime's errno (ENOSPC read as a Windows
// code is "Out of paper"). Linux's /dev/full is such a disk, and so it is under
// Wine, which runs on Linux's files.
TEST(OsAppendFile, AFullDiskFailsTheWriteWithTheSystemsError)
{
    const std::string device = kWindows ? "Z:/dev/full" : "/dev/full";
    os::AppendFile file;
    if (const os::SystemError error = file.open(device); error.failed())
        GTEST_SKIP() << device << ": " << error.text();
    const std::string bytes = "0;1;2";
    const os::SystemError error = file.write(bytes.data(), bytes.size());
    const PerSystem full{kLinuxNoSpace, kWinDiskFull};
    EXPECT_EQ(error.code(), full.here());
    if (!kWindows) {
        EXPECT_EQ(error.text(), "No space left on device");
    }
    EXPECT_EQ(file.close().code(), 0);
}
