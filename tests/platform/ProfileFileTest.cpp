// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/ProfileFile.h"

#include "tests/support/CaseFiles.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

// The cases live in tests/data/profile, where a test under Wine runs the same
// lookups through GetPrivateProfileStringW: our reader must give what the
// system's function gives.
TEST(ProfileFile, ReadsWithTheSystemsProfileSemantics)
{
    // Each row gives a file, a section, a key and the expected value, which passes through
    // CaseFiles::expand. The default "<absent>" tells a missing key apart from an empty value.
    const auto rows = CaseFiles::readTable(TestPaths::data(QStringLiteral("profile/cases.txt")).toStdString());
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        // Checking the row size stops the test on a short row before the columns are indexed.
        ASSERT_GE(row.size(), 4u);
        SCOPED_TRACE(row[0] + " [" + row[1] + "] " + row[2]);
        const ProfileFile ini(TestPaths::data(QStringLiteral("profile/") + QString::fromStdString(row[0])));
        EXPECT_EQ(
            ini.readString(QString::fromStdString(row[1]), QString::fromStdString(row[2]), QStringLiteral("<absent>")),
            QString::fromStdString(CaseFiles::expand(row[3])));
    }
}

TEST(ProfileFile, IntegersAreDecimalOrHexadecimal)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // "0x0CEA", "0X0cea" and "$CEA" all give 3306. Trailing junk, "0x" with no digits, a fraction,
    // or a value beyond int range such as "99999999999" gives the default 0. "$FFFFFFFF" gives -1
    // as a 32-bit pattern, and surrounding spaces are allowed.
    const Case cases[] = {
        {"3306", 3306},
        {"0x0CEA", 3306},
        {"0X0cea", 3306},
        {"$CEA", 3306},
        {"-12", -12},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"12abc", 0},
        {"0x", 0},
        {"3.5", 0},
        {"99999999999", 0},
        {"2147483647", 2147483647},
        {"$FFFFFFFF", -1},
        {" 42 ", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The default of 0 is what every case that cannot be read is expected to return.
        EXPECT_EQ(ProfileFile::toInteger(QString::fromLatin1(c.text), 0), c.expected);
    }
}
