// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/InputFile.h"

#include "platform/os/Files.h"
#include "tests/os/OsTestSupport.h"
#include "tests/os/SystemCodes.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace OsTest;
using namespace Codes;

namespace {

// Collects the file by reading until a read reports zero bytes, which it takes as end of file; a
// failed read returns "<read failed>", a text no test content equals, so the comparison shows the
// failure instead of aborting.
std::string readAll(os::InputFile& file)
{
    std::string bytes;
    char buffer[7]; // small, so that the file takes several reads
    for (;;) {
        std::size_t got = 0;
        if (file.read(buffer, sizeof buffer, got).failed())
            return "<read failed>";
        // With the 30-byte content below, the reads give 7, 7, 7, 7 and 2 bytes, then 0, which
        // ends the loop.
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

} // namespace

TEST(OsInputFile, ReadsTheWholeFileAndItsSize)
{
    ScratchFolder dir;
    // The accented name and text check that UTF-8 paths reach the system intact and that bytes, CR
    // LF included, come back unchanged; "ó" takes two bytes, so the content is 30 bytes.
    const std::string content = "Código;EX;Tipo\r\n01012100;;0\r\n";
    writeFile(dir.path("Tabela-Ação.csv"), content);

    os::InputFile file;
    ASSERT_EQ(file.open(dir.path("Tabela-Ação.csv")).code(), 0);
    // Starting at -1 means an out-parameter left unset cannot pass for a real size.
    std::int64_t size = -1;
    ASSERT_EQ(file.size(size).code(), 0);
    EXPECT_EQ(size, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(readAll(file), content);
    // Another reader at the same time is welcome on both systems.
    os::InputFile second;
    EXPECT_EQ(second.open(dir.path("Tabela-Ação.csv")).code(), 0);
}

TEST(OsInputFile, FilesThatCannotBeOpened)
{
    ScratchFolder dir;
    writeFile(dir.path("Tabela.csv"), "x");
    struct Case
    {
        const char* what;
        std::string path;
        PerSystem expected;
    };
    // Each case pairs the Linux errno with the Windows code; the upper-case name opens on Windows
    // (0), whose names ignore case, while Linux reports it missing.
    const Case cases[] = {
        {"missing file", dir.path("Nenhuma.csv"), {kLinuxNotFound, kWinFileNotFound}},
        {"missing folder", dir.path("nenhuma/Tabela.csv"), {kLinuxNotFound, kWinPathNotFound}},
        {"name in another case", dir.path("TABELA.CSV"), {kLinuxNotFound, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::InputFile file;
        EXPECT_EQ(file.open(c.path).code(), c.expected.here());
        // isOpen must be true exactly when the expected code is 0.
        EXPECT_EQ(file.isOpen(), c.expected.here() == 0);
    }
}

// While the reader holds the table file, nobody changes it under it where the
// system can refuse; Linux has no such refusal.
TEST(OsInputFile, OthersAreDeniedWritingWhileItIsOpen)
{
    ScratchFolder dir;
    const std::string path = dir.path("Tabela.csv");
    writeFile(path, "table");
    os::InputFile file;
    ASSERT_EQ(file.open(path).code(), 0);

    // Linux lets every attempt through (0); Windows refuses each with a sharing violation.
    const PerSystem denied{0, kWinSharingViolation};
    os::SystemError error;
    // A negative descriptor means the open failed; only a real one is closed below.
    const int writer = os::openForAppend(path, error);
    EXPECT_EQ(error.code(), denied.here());
    // Goes through the C++ library, so the refusal is seen from outside the project's own wrappers
    // too.
    EXPECT_EQ(std::ofstream(fromUtf8(path), std::ios::app).is_open(), !kWindows);
    EXPECT_EQ(os::moveNoReplace(path, dir.path("Outra.csv")).code(), denied.here());
    // On Linux the move succeeds, so the delete targets Outra.csv; on Windows the move is refused,
    // so the delete is tried on the original name.
    EXPECT_EQ(os::deleteFile(kWindows ? path : dir.path("Outra.csv")).code(), denied.here());
    if (writer >= 0)
        closeDescriptor(writer);

    file.close();
    EXPECT_FALSE(file.isOpen());
}
