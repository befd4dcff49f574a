// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/TableText.h"
#include "tests/ibpt_reader/ReaderTestSupport.h"

// \r\n is one break, but \n\r and \r\r\n are two, so each gives an empty line between. A break at
// the very end adds no line while a blank line before it stays, and empty input gives no lines at
// all.
TEST(TableText, CutsLinesAtEveryKindOfBreak)
{
    struct Case
    {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        // 0x85 is an ellipsis in Windows-1252, not a line break.
        {"a\x85 b\r\n", {QStringLiteral("a\u2026 b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(TableText::decodeLines(c.bytes), c.lines);
    }
}

// Control characters and blanks, including tab, CR, LF and NUL, go from both ends; the no-break
// space U+00A0 is neither, so it stays, and text of only spaces becomes empty.
TEST(TableText, TrimsOnlyControlCharactersAndBlanks)
{
    EXPECT_EQ(TableText::trimmed(QStringLiteral("\x01\t a b \r\n")), u"a b");
    EXPECT_EQ(TableText::trimmed(QString(QChar(u'\0')) + QStringLiteral("x")), u"x");
    EXPECT_EQ(TableText::trimmed(QStringLiteral("\u00a0x\u00a0")), u"\u00a0x\u00a0");
    EXPECT_EQ(TableText::trimmed(QStringLiteral("  ")), u"");
}

// The same table written in every encoding a file may come in.
TEST_F(ReaderTest, DecodesByByteOrderMarkOrAsWindows1252)
{
    const QString text = kTitle + QStringLiteral("\r\n01012100;;0;\"Pão de açúcar € …\";1.00;2.00;3.00;4.00;") + kTail +
                         QStringLiteral("\r\n");
    const QString descricao = QStringLiteral("Pão de açúcar € …");
    // Writes each UTF-16 code unit of text as two bytes, high byte first for big-endian and low
    // byte first for little-endian; each case puts its own mark in front.
    auto encoded = [&](bool bigEndian) {
        QByteArray bytes;
        for (const QChar c : text) {
            const char hi = static_cast<char>(c.unicode() >> 8);
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return bytes;
    };
    const QByteArray utf8 = text.toUtf8();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString descricao;
    };
    // Without a mark, UTF-8 is read as Windows-1252 with one character per byte, so ã, written as
    // C3 A3, comes back as Ã£; in the windows-1252 case \x80 is the € and \x85 the ellipsis.
    const Case cases[] = {
        {"windows-1252",
         kTitle.toLatin1() +
             QByteArray("\r\n01012100;;0;\"P\xE3o de a\xE7\xFA"
                        "car \x80 \x85\";1.00;2.00;3.00;4.00;") +
             kTail.toLatin1() + "\r\n",
         descricao},
        {"utf-8 with mark", "\xEF\xBB\xBF" + utf8, descricao},
        {"utf-8 without mark", utf8,
         QStringLiteral(u"P\u00C3\u00A3o de a\u00C3\u00A7\u00C3\u00BAcar \u00E2\u201A\u00AC \u00E2\u20AC\u00A6")},
        {"utf-16 le", "\xFF\xFE" + encoded(false), descricao},
        {"utf-16 be", "\xFE\xFF" + encoded(true), descricao},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(reader.AbrirTabela(write(QString::fromLatin1(c.name), c.bytes)));
        ASSERT_EQ(reader.Itens().Count(), 1);
        EXPECT_EQ(reader.Itens()[0].Descricao, c.descricao);
        EXPECT_EQ(reader.Itens()[0].Municipal, 4.0);
        // The title plus one data line; the closing break adds no third line.
        EXPECT_EQ(reader.Arquivo().size(), 2);
        // The mark is not part of line 0.
        EXPECT_EQ(reader.Arquivo().at(0), kTitle);
        // 24.2.A is the versao field of kTail, so the last columns decode the same in every
        // encoding.
        EXPECT_EQ(reader.VersaoArquivo(), "24.2.A");
    }
}
