// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/FieldSplitter.h"
#include "tests/ibpt_reader/ReaderTestSupport.h"

// Q in the cases stands for the quote character, so the table reads like the format's own examples.
static QString q(QString text)
{
    // The argument is taken by value, so the replace changes only the copy that is returned.
    return text.replace(u'Q', u'"');
}

TEST(SepararCampos, SplitsByTheFormatsRules)
{
    struct Case
    {
        QString text;
        QStringList fields;
    };
    // The cases show the rules: empty text gives no fields; blanks and control characters after a
    // delimiter are dropped, and a trailing field of only them vanishes; trailing blanks stay; a
    // quoted field may hold delimiters and doubled quotes; text right after a closing quote starts
    // a new field; an unclosed quote runs to the end; a quote inside an unquoted field is kept; a
    // NUL ends the line.
    const Case cases[] = {
        {"", {}},
        {"a;;c", {"a", "", "c"}},
        {";a", {"", "a"}},
        {"a;", {"a", ""}},
        {"a; ", {"a"}},
        {"a;  b", {"a", "b"}},
        {"a ;b", {"a ", "b"}},
        {"a;\t\x01 b", {"a", "b"}},
        {";", {"", ""}},
        {"   ", {"   "}},
        {q("Qx;yQ;z"), {"x;y", "z"}},
        {q("QaQQbQ;z"), {q("aQb"), "z"}},
        {q("QabcQdef;x"), {"abc", "def", "x"}},
        {q("Qabc;x"), {"abc;x"}},
        {q("QaQQb;c"), {q("aQb;c")}},
        {q("QQ;x"), {"", "x"}},
        {q("QabcQ;"), {"abc", ""}},
        {q("QQQQ"), {q("Q")}},
        {q("aQbQc;d"), {q("aQbQc"), "d"}},
        {QStringLiteral("a;b") + QChar(u'\0') + QStringLiteral(";c;d"), {"a", "b"}},
        {QStringLiteral("a;") + QChar(u'\0') + QStringLiteral("b"), {"a", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SepararCampos(c.text), c.fields);
    }
}

TEST(SepararCampos, QuotedExBreaksADescriptionThatTheRepairMends)
{
    const QString line = q("73182200;;0;QScrew QExQ 10Q;7.85;9.85;12.00;0.00;01/03/2024;30/04/2024;K;V;F");
    const QStringList broken = SepararCampos(line);
    // The quote before Ex closes the quoted description early, so the line splits into 14 fields
    // instead of 13.
    ASSERT_EQ(broken.size(), 14);
    EXPECT_EQ(broken.mid(3, 2), (QStringList{"Screw ", q("ExQ 10Q")}));

    QString repaired = line;
    // Turning "Ex" in quotes into plain Ex leaves the description as one quoted field.
    repaired.replace(repaired.indexOf(q("QExQ")), 4, QStringLiteral("Ex"));
    const QStringList fields = SepararCampos(repaired);
    ASSERT_EQ(fields.size(), 13);
    EXPECT_EQ(fields.at(3), "Screw Ex 10");
}

TEST(SepararCampos, OneSplitterServesLinesOfAnyLengthInTurn)
{
    // One splitter is reused: each split replaces the previous fields, so a short line after a
    // long one leaves no extra fields.
    FieldSplitter splitter;
    const QString longLine = q("QaQQbQ;") + QString(500, u'x') + q(";QcQQdQ");
    splitter.split(longLine);
    EXPECT_EQ(splitter.fields(), (QStringList{q("aQb"), QString(500, u'x'), q("cQd")}));
    // The fields are views into the line: it must outlive them.
    const QString shortLine = q("QeQQQ;f");
    splitter.split(shortLine);
    EXPECT_EQ(splitter.fields(), (QStringList{q("eQ"), "f"}));
    // An empty line gives a count of 0.
    splitter.split(u"");
    EXPECT_EQ(splitter.count(), 0);
}
