// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/AnsiText.h"

#include "tests/support/CaseFiles.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

TEST(AnsiText, EncodesWindows1252CutsAndStopsAtNul)
{
    struct Case
    {
        QString text;
        qsizetype width;
        QByteArray expected;
    };
    // Width -1 keeps everything and 2 keeps two bytes; each character outside the page gives one
    // '?', so the emoji, a surrogate pair, gives a single one; a NUL ends the text; an empty
    // string with width 5 stays empty, unpadded.
    const Case cases[] = {
        {QStringLiteral("Ação"), -1, QByteArray("A\xE7\xE3o")},
        {QStringLiteral("€ – “x”"), -1, QByteArray("\x80 \x96 \x93x\x94")},
        {QStringLiteral("日本"), -1, QByteArray("??")},
        {QStringLiteral("a😀b"), -1, QByteArray("a?b")},
        {QStringLiteral("abc") + QChar(u'\0') + QStringLiteral("def"), -1, QByteArray("abc")},
        {QStringLiteral("çççç"), 2, QByteArray("\xE7\xE7")},
        {QStringLiteral(""), 5, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AnsiText::encode(c.text, c.width), c.expected);
    }
}

TEST(AnsiText, DecodeRoundTripsEveryByteAndMapsUndefinedBytesToControls)
{
    QByteArray all;
    // Every byte value from 0 to 255, in order, so the index into the result is the byte.
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = AnsiText::decode(all);
    // One character per byte: none dropped or merged.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    // Bytes the code page leaves undefined, such as 0x81 and 0x8D, become the control character of
    // the same number, so they still round-trip.
    EXPECT_EQ(text.at(0x81), QChar(0x81));
    EXPECT_EQ(text.at(0x8D), QChar(0x8D));
    EXPECT_EQ(text.at(0x9F), QChar(0x178));
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
    // A NUL byte is kept by decoding; only encoding ends text at it.
    EXPECT_EQ(AnsiText::encode(text.mid(1)), all.mid(1));
}

namespace {

std::vector<std::vector<std::string>> table(const char* name)
{
    // readTable takes a std::string path, so the Qt path is converted.
    return CaseFiles::readTable(TestPaths::data(QString::fromLatin1(name)).toStdString());
}

} // namespace

// tests/data/cp1252 holds the code page as MultiByteToWideChar gives it, which
// a test under Wine checks against the system's function.
TEST(AnsiText, EveryByteIsTheCharacterWindowsMakesOfItAndBack)
{
    const auto rows = table("cp1252/bytes.txt");
    // One row per byte value.
    ASSERT_EQ(rows.size(), 256u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        const QByteArray byte = QByteArray::fromStdString(CaseFiles::hexBytes(row[0]));
        const QString character(QChar(char16_t(CaseFiles::codePoint(row[1]))));
        EXPECT_EQ(AnsiText::decode(byte), character);
        // The NUL byte is skipped because encoding stops at NUL and would give an empty result.
        if (byte != QByteArray(1, '\0')) {
            EXPECT_EQ(AnsiText::encode(character), byte);
        }
    }
}

// Windows' default conversion writes a look-alike where it knows one; the
// store's data gets "?" instead (tests/data/cp1252/outside.txt says why).
TEST(AnsiText, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    const auto rows = table("cp1252/outside.txt");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0] + " " + row.back());
        const std::u16string text = CaseFiles::utf16(CaseFiles::codePoint(row[0]));
        // Column 1 is the expected result here, while the Windows test checks columns 2 and 3
        // against the system's function.
        EXPECT_EQ(AnsiText::encode(QString::fromStdU16String(text)),
                  QByteArray::fromStdString(CaseFiles::hexBytes(row[1])));
    }
}
