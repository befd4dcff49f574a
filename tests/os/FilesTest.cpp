// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/Files.h"

#include "tests/os/OsTestSupport.h"
#include "tests/os/SystemCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

using namespace OsTest;
using namespace Codes;

namespace {

using Strings = std::vector<std::string>;

// Listing order is not fixed, so names are compared as sorted copies. The list is taken by value
// and sorted in place.
Strings sorted(Strings list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// The table folder may hold anything a user or another program left there.
TEST(OsFiles, ListingGivesEveryFileDirectlyInTheFolderAndOnlySaysThatFoldersExist)
{
    ScratchFolder dir;
    writeFile(dir.path("TabelaIBPTaxRJ.csv"), "table");
    writeFile(dir.path(".oculto"), "hidden");
    // The hidden file must still be listed.
    setHiddenSystem(dir.path(".oculto"));
    writeFile(dir.path("somente-leitura.txt"), "read-only");
    setReadOnly(dir.path("somente-leitura.txt"));
    writeFile(dir.path("Tabela-Ação.csv"), "non-ASCII name");
    // Making the nested "antigos/2023" also creates "antigos", which is the folder the listing
    // reports.
    makeFolder(dir.path("antigos/2023"));
    // A file inside a subfolder is not listed. Only files directly in the folder are.
    writeFile(dir.path("antigos/velho.csv"), "inside a subfolder");

    os::FolderEntries entries;
    ASSERT_EQ(os::listFolder(dir.path(), entries).code(), 0);
    EXPECT_EQ(sorted(entries.files),
              (Strings{".oculto", "Tabela-Ação.csv", "TabelaIBPTaxRJ.csv", "somente-leitura.txt"}));
    // Folders give no names, only this flag.
    EXPECT_TRUE(entries.hasFolders);

    makeFolder(dir.path("vazia"));
    // The same entries object is reused. The empty folder's result shows that listFolder replaces
    // both the earlier files and the flag rather than adding to them.
    ASSERT_EQ(os::listFolder(dir.path("vazia"), entries).code(), 0);
    EXPECT_EQ(entries.files, Strings());
    EXPECT_FALSE(entries.hasFolders);

    const PerSystem missing{kLinuxNotFound, kWinPathNotFound};
    // A missing folder gives Linux's not-found code and Windows' path-not-found code.
    EXPECT_EQ(os::listFolder(dir.path("nenhuma"), entries).code(), missing.here());
    EXPECT_TRUE(os::isFolder(dir.path("antigos")));
    EXPECT_FALSE(os::isFolder(dir.path("TabelaIBPTaxRJ.csv")));
    EXPECT_FALSE(os::isFolder(dir.path("nenhuma")));
}

// Where the systems differ by nature the table says what each gives; the
// Windows column is what the store's machines do (a read-only or open file
// stops the table folder's clean-up there).
TEST(OsFiles, DeletingAFile)
{
    struct Case
    {
        const char* what;
        const char* target; // the name asked for; "Tabela.csv" is the file made
        std::function<void(const std::string& file)> prepare;
        PerSystem expected;
        bool goneOnSuccess;
    };
    // A missing target and a folder target leave Tabela.csv in place, so goneOnSuccess is false
    // for them. On Windows "TABELA.CSV" names the same file and deletes it; on Linux it is
    // missing.
    const Case cases[] = {
        {"plain file", "Tabela.csv", {}, {0, 0}, true},
        {"missing file", "Outra.csv", {}, {kLinuxNotFound, kWinFileNotFound}, false},
        {"read-only file", "Tabela.csv", setReadOnly, {0, kWinAccessDenied}, true},
        {"hidden and system file", "Tabela.csv", setHiddenSystem, {0, 0}, true},
        {"name in another case", "TABELA.CSV", {}, {kLinuxNotFound, 0}, true},
        {"a folder", "pasta", {}, {kLinuxIsFolder, kWinAccessDenied}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const std::string file = dir.path("Tabela.csv");
        writeFile(file, "table");
        makeFolder(dir.path("pasta"));
        if (c.prepare)
            c.prepare(file);
        const os::SystemError error = os::deleteFile(dir.path(c.target));
        EXPECT_EQ(error.code(), c.expected.here());
        if (c.goneOnSuccess) {
            // The file must be gone exactly when the delete succeeded and still exist when it
            // failed.
            EXPECT_EQ(exists(file), error.failed());
        }
    }
}

TEST(OsFiles, DeletingAFileThatIsOpen)
{
    ScratchFolder dir;
    const std::string file = dir.path("Tabela.csv");
    writeFile(file, "table");
    // The reader holds the file open during the delete. Its path goes through fromUtf8 for the
    // stream.
    std::ifstream reader(fromUtf8(file), std::ios::binary);
    ASSERT_TRUE(reader.is_open());

    // Windows refuses while another handle lacks the delete share; Linux removes
    // the name and the reader keeps its data.
    const PerSystem expected{0, kWinSharingViolation};
    EXPECT_EQ(os::deleteFile(file).code(), expected.here());
    // The file is still there only on Windows, where the delete was refused.
    EXPECT_EQ(exists(file), kWindows);
}

TEST(OsFiles, RemovingAFolder)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string& folder)> prepare;
        PerSystem expected;
    };
    const Case cases[] = {
        {"empty folder", {}, {0, 0}},
        {"read-only folder", setReadOnly, {0, 0}},
        {"hidden and system folder", setHiddenSystem, {0, 0}},
        {"folder holding a file",
         [](const std::string& f) { writeFile(f + "/x.csv", "x"); },
         {kLinuxNotEmpty, kWinDirNotEmpty}},
        {"folder holding a folder",
         [](const std::string& f) { makeFolder(f + "/sub"); },
         {kLinuxNotEmpty, kWinDirNotEmpty}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const std::string folder = dir.path("ibpt");
        makeFolder(folder);
        if (c.prepare)
            c.prepare(folder);
        EXPECT_EQ(os::removeFolder(folder).code(), c.expected.here());
        // The folder remains exactly when a failure is expected.
        EXPECT_EQ(exists(folder), c.expected.here() != 0);
    }
    ScratchFolder dir;
    const PerSystem missing{kLinuxNotFound, kWinFileNotFound};
    // A missing folder gives file-not-found here on Windows, not the path-not-found that
    // listFolder gives.
    EXPECT_EQ(os::removeFolder(dir.path("nenhuma")).code(), missing.here());
}

// The archive copy's rename: an existing target is never replaced.
TEST(OsFiles, MovingToANameThatMustNotExist)
{
    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
        PerSystem expected;
        Strings after;
        // Wine keeps the old case where Windows takes the new one; nothing here
        // renames by case only, so that name is looked at on Linux alone.
        bool caseOnly = false;
    };
    const Case cases[] = {
        {"free name", "Tabela.csv", "Tabela05032024070809.csv", {0, 0}, {"Antiga.csv", "Tabela05032024070809.csv"}},
        {"existing target",
         "Tabela.csv",
         "Antiga.csv",
         {kLinuxExists, kWinAlreadyExists},
         {"Antiga.csv", "Tabela.csv"}},
        {"missing source", "Nenhuma.csv", "Nova.csv", {kLinuxNotFound, kWinFileNotFound}, {"Antiga.csv", "Tabela.csv"}},
        {"target in a missing folder",
         "Tabela.csv",
         "nenhuma/Nova.csv",
         {kLinuxNotFound, kWinPathNotFound},
         {"Antiga.csv", "Tabela.csv"}},
        {"same name in another case", "Tabela.csv", "TABELA.CSV", {0, 0}, {"Antiga.csv", "TABELA.CSV"}, true},
        {"non-ASCII names", "Tabela.csv", "Tabela-Ação.csv", {0, 0}, {"Antiga.csv", "Tabela-Ação.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        writeFile(dir.path("Tabela.csv"), "new");
        writeFile(dir.path("Antiga.csv"), "old");
        // Every case starts with the same two files, Tabela.csv holding "new" and Antiga.csv
        // holding "old".
        EXPECT_EQ(os::moveNoReplace(dir.path(c.from), dir.path(c.to)).code(), c.expected.here());
        if (!c.caseOnly || !kWindows) {
            EXPECT_EQ(names(dir.path()), c.after);
        }
        // Antiga.csv still holds "old" in every case, including the one that aimed at it, so an
        // existing target is never overwritten.
        EXPECT_EQ(readFile(dir.path("Antiga.csv")), "old");
    }
}

// The download's partial file: created when missing, appended to otherwise.
TEST(OsFiles, OpeningForAppending)
{
    ScratchFolder dir;
    const std::string file = dir.path("TabelaIBPTaxRJ.csv.part");
    os::SystemError error;
    // openForAppend returns a descriptor, or -1 with the error filled in.
    int fd = os::openForAppend(file, error);
    ASSERT_GE(fd, 0) << error.text();
    EXPECT_TRUE(writeToDescriptor(fd, "first;"));
    closeDescriptor(fd);

    fd = os::openForAppend(file, error);
    ASSERT_GE(fd, 0) << error.text();
    // The second open appended after "first;" rather than replacing it.
    EXPECT_TRUE(writeToDescriptor(fd, "second"));
    // A second writer at the same time: Windows refuses it by the share mode.
    os::SystemError secondError;
    // The first descriptor is still open during this call.
    const int second = os::openForAppend(file, secondError);
    const PerSystem expected{0, kWinSharingViolation};
    EXPECT_EQ(secondError.code(), expected.here());
    // Only Linux hands out a second descriptor, so it is closed only when one was returned.
    if (second >= 0)
        closeDescriptor(second);
    // Readers are welcome.
    EXPECT_EQ(readFile(file), "first;second");
    closeDescriptor(fd);

    struct Case
    {
        const char* what;
        std::string path;
        PerSystem expected;
    };
    makeFolder(dir.path("pasta"));
    const Case failures[] = {
        {"missing folder", dir.path("nenhuma/x.part"), {kLinuxNotFound, kWinPathNotFound}},
        {"a folder", dir.path("pasta"), {kLinuxIsFolder, kWinAccessDenied}},
        {"below a file", file + "/x.part", {kLinuxNotFolder, kWinPathNotFound}},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(os::openForAppend(c.path, error), -1);
        EXPECT_EQ(error.code(), c.expected.here());
    }
}
