// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/SystemError.h"

#include "platform/os/Files.h"
#include "tests/os/OsTestSupport.h"
#include "tests/os/SystemCodes.h"

#include <gtest/gtest.h>

using namespace OsTest;
using namespace Codes;

// The texts users read are the system's own: Linux's C library texts, and on
// Windows the system's message table in the user's language (so the words
// differ between Windows and Wine, and between languages; their form does not).
TEST(OsSystemError, TextIsTheSystemsOwnWithoutALineBreak)
{
    ScratchFolder dir;
    const os::SystemError error = os::deleteFile(dir.path("Nenhuma.csv"));
    ASSERT_TRUE(error.failed());
    const std::string text = error.text();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    if (!kWindows) {
        EXPECT_EQ(text, "No such file or directory");
    }

    const int unknown = 0x2FFF1234;
    EXPECT_EQ(os::SystemError(unknown).text(), kWindows ? "Erro do sistema 805245492" : "Unknown error 805245492");
    EXPECT_FALSE(os::SystemError().failed());
}

TEST(OsSystemError, LastIsTheErrorOfTheCallThatFailedJustNow)
{
    ScratchFolder dir;
    const os::SystemError error = os::deleteFile(dir.path("Nenhuma.csv"));
    const PerSystem missing{kLinuxNotFound, kWinFileNotFound};
    EXPECT_EQ(error.code(), missing.here());
    EXPECT_EQ(os::SystemError::last(), error);
}

// What the download's store step takes as "there was no table file to delete".
TEST(OsSystemError, NotFoundIsAMissingNameOrAMissingFolderOnItsWay)
{
    struct Case
    {
        const char* what;
        const char* name;
        bool notFound;
    };
    const Case cases[] = {
        {"missing file", "Nenhuma.csv", true},
        {"missing folder", "nenhuma/Tabela.csv", true},
        {"a folder", "pasta", false},
        {"a file", "Tabela.csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        writeFile(dir.path("Tabela.csv"), "table");
        makeFolder(dir.path("pasta"));
        EXPECT_EQ(os::deleteFile(dir.path(c.name)).notFound(), c.notFound);
    }
    EXPECT_FALSE(os::SystemError().notFound());
}
