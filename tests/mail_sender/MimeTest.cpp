// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/MimeAddress.h"
#include "platform/mail/MimeHeader.h"
#include "platform/mail/MimeMessage.h"
#include "platform/mail/SmtpReply.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

// Found by GoogleTest through the argument's namespace, so failures print entries.
void PrintTo(const MimeAddress& a, std::ostream* os)
{
    *os << '{' << a.displayName.toStdString() << " | " << a.address.toStdString() << '}';
}

TEST(MimeAddress, SplitsSettingsTextAsTheMailComponentDoes)
{
    struct Case
    {
        QString address, name;
        QList<MimeAddress> expected;
    };
    const Case cases[] = {
        {"a@x.com", "Fulano", {{"Fulano", "a@x.com"}}},
        {"a@x.com;b@y.com", "Fulano", {{"Fulano", "a@x.com;b@y.com"}}},
        {"a@x.com;b@y.com", "", {{"", "a@x.com"}, {"", "b@y.com"}}},
        {" a@x.com , b@y.com ", "  ", {{"", "a@x.com"}, {"", "b@y.com"}}},
        {"a@x.com;b@y.com,c@z.com", "", {{"", "a@x.com"}, {"", "b@y.com,c@z.com"}}},
        {"a@x.com|b@y.com", "", {{"", "a@x.com"}, {"", "b@y.com"}}},
        {"\"Silva; Ana\" <a@x.com>|b@y.com", "", {{"Silva; Ana", "a@x.com"}, {"", "b@y.com"}}},
        {"Fulano <f@x.com>", "", {{"Fulano", "f@x.com"}}},
        {"a@x.com;", "", {{"", "a@x.com"}}},
        {"", "", {{"", ""}}},
        {"a@x.com\r\nRCPT TO:<e@x.com>", "", {{"", "a@x.com\r\nRCPT TO:<e@x.com>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " / " + c.name.toStdString());
        EXPECT_EQ(MimeAddress::fromSettings(c.address, c.name), c.expected);
    }
}

TEST(MimeAddress, RefusesAddressesThatCouldInjectProtocolLines)
{
    // Empty text has no reason to refuse it. The checks come in this order: line breaks, then
    // angle brackets, then any other control character, such as the tab in the last case.
    EXPECT_EQ(MimeAddress::rejectionReason("ana@loja.com.br"), "");
    EXPECT_EQ(MimeAddress::rejectionReason(""), "");
    EXPECT_EQ(MimeAddress::rejectionReason("a@x\r\nDATA"), "line breaks are not allowed in an address");
    EXPECT_EQ(MimeAddress::rejectionReason("a@x\n"), "line breaks are not allowed in an address");
    EXPECT_EQ(MimeAddress::rejectionReason("a@x> NOTIFY=NEVER"), "angle brackets are not allowed in an address");
    EXPECT_EQ(MimeAddress::rejectionReason("a\t@x"), "control characters are not allowed in an address");
}

TEST(MimeHeader, QuotesAsciiAndEncodesEverythingElse)
{
    // headerText quotes the display name and puts the address in angle brackets; with no name, the
    // bare address is the whole text.
    EXPECT_EQ(MimeAddress({"EMPRESA", "g@qor.test"}).headerText(), "\"EMPRESA\" <g@qor.test>");
    EXPECT_EQ(MimeAddress({"", "g@qor.test"}).headerText(), "g@qor.test");
    EXPECT_EQ(MimeHeader::phrase("Say \"hi\" \\o/"), "\"Say \\\"hi\\\" \\\\o/\"");
    // Text that is not plain ASCII becomes a Q encoded word: space becomes _, ':' becomes =3A, and
    // ã becomes its two UTF-8 bytes, =C3=A3.
    EXPECT_EQ(MimeHeader::phrase("Loja : São João"), "=?UTF-8?Q?Loja_=3A_S=C3=A3o_Jo=C3=A3o?=");
    // CR and LF are encoded as =0D=0A, so text with a line break stays inside one header line; '@'
    // is encoded too.
    EXPECT_EQ(MimeHeader::phrase("Evil\r\nBcc: x@y"), "=?UTF-8?Q?Evil=0D=0ABcc=3A_x=40y?=");
    EXPECT_EQ(MimeHeader::unstructured("TABELA IBPT ATUALIZADA"), "TABELA IBPT ATUALIZADA");
}

TEST(MimeHeader, LongTextSplitsIntoWholeCharacterWordsOfAtMost75)
{
    // The text is 4 × 27 = 108 characters plus an emoji that takes 4 UTF-8 bytes, far more than
    // one 75-character word can hold, so the encoding must split it.
    const QString name = QString("Padaria e Confeitaria Ação ").repeated(4) + QString::fromUtf8("😀");
    const QByteArray encoded = MimeHeader::encodedWords(name);
    const QList<QByteArray> words = encoded.split('\n');
    ASSERT_GT(words.size(), 1);
    QByteArray decoded;
    for (QByteArray w : words) {
        w = w.trimmed();
        EXPECT_LE(w.size(), 75);
        ASSERT_TRUE(w.startsWith("=?UTF-8?Q?") && w.endsWith("?="));
        // Drops the 10-character "=?UTF-8?Q?" prefix and the 2-character "?=" suffix, hence size −
        // 12, and turns _ back into a space before =XX is decoded.
        QByteArray q = w.mid(10, w.size() - 12).replace('_', ' ');
        const QByteArray bytes = QByteArray::fromPercentEncoding(q, '=');
        // Every word must be valid UTF-8 by itself.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);
        decoded += bytes;
    }
    EXPECT_EQ(QString::fromUtf8(decoded), name);
    // Every CRLF inside the encoding must be followed by a space, so each further word stays a
    // folded continuation of the same header.
    EXPECT_FALSE(QRegularExpression("\r\n[^ ]").match(QString::fromLatin1(encoded)).hasMatch());
}

TEST(MimeMessage, BuildsTheWholeMessage)
{
    MimeMessage m;
    m.fromAddress = "ibpt@qor.test";
    m.fromName = "Loja : Mercado Pão";
    m.to = {{"EMPRESA", "gerencia@qor.test"}, {"", "ana@loja.test"}};
    m.subject = "TABELA IBPT ATUALIZADA";
    m.bodyLines = {"<html>", "Informações", ""};
    // An offset of −3 × 3600 seconds prints as -0300 in the Date header.
    m.date = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), QTimeZone(-3 * 3600));
    m.messageId = "abc.1@qor.test";
    m.boundary = "=_ibpt_b";
    // Each body line ends in CRLF, the empty last line included, so the text ends in "\r\n\r\n";
    // it is short enough to fit on one base64 line.
    const QByteArray content = QString("<html>\r\nInformações\r\n\r\n").toUtf8().toBase64();
    // Besides the header order, the expected text fixes the three priority headers and the
    // boundary parameter folded onto its own line.
    const QByteArray expected = "From: =?UTF-8?Q?Loja_=3A_Mercado_P=C3=A3o?= <ibpt@qor.test>\r\n"
                                "To: \"EMPRESA\" <gerencia@qor.test>, ana@loja.test\r\n"
                                "Subject: TABELA IBPT ATUALIZADA\r\n"
                                "Date: Thu, 5 Mar 2026 14:07:09 -0300\r\n"
                                "Priority: urgent\r\n"
                                "X-Priority: 1\r\n"
                                "X-MSMAIL-Priority: High\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Message-ID: <abc.1@qor.test>\r\n"
                                "Content-Type: multipart/mixed;\r\n boundary=\"=_ibpt_b\"\r\n"
                                "\r\n"
                                "This is a multi-part message in MIME format.\r\n"
                                "\r\n"
                                "--=_ibpt_b\r\n"
                                "Content-Type: text/html; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: base64\r\n"
                                "Content-Disposition: inline\r\n"
                                "Content-Description: HTML text\r\n"
                                "\r\n" +
                                content +
                                "\r\n"
                                "\r\n"
                                "--=_ibpt_b--\r\n";
    EXPECT_EQ(m.toBytes().toStdString(), expected.toStdString());
}

TEST(MimeMessage, Base64LinesAre72Wide)
{
    // 200 bytes make 67 base64 groups of 4, that is 268 characters: three full lines of 72 (216)
    // and 52 left over.
    const QList<QByteArray> lines = MimeMessage::base64Lines(QByteArray(200, 'x'));
    ASSERT_EQ(lines.size(), 4); // 268 characters of base64
    EXPECT_EQ(lines[0].size(), 72);
    EXPECT_EQ(lines[2].size(), 72);
    EXPECT_EQ(lines[3].size(), 52);
    // Joining the lines with no separator must give back the plain base64.
    EXPECT_EQ(lines.join(), QByteArray(200, 'x').toBase64());
}

TEST(MimeMessage, DataPayloadStuffsDotsAndEnds)
{
    struct Case
    {
        QByteArray message, payload;
    };
    // A line that starts with '.' gets one more '.', the payload ends in CRLF "." CRLF, and a
    // message without a final CRLF gets one before that terminator.
    const Case cases[] = {
        {"a\r\nb\r\n", "a\r\nb\r\n.\r\n"},
        {".\r\n", "..\r\n.\r\n"},
        {"a\r\n.b\r\n..\r\n", "a\r\n..b\r\n...\r\n.\r\n"},
        {"no end", "no end\r\n.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(MimeMessage::dataPayload(c.message), c.payload);
    }
}

TEST(MimeMessage, FreshIdsAndBoundariesDiffer)
{
    EXPECT_NE(MimeMessage::newBoundary(), MimeMessage::newBoundary());
    const QByteArray id = MimeMessage::newMessageId("ibpt@qor.test");
    EXPECT_TRUE(id.endsWith("@qor.test")) << id.toStdString();
    // The domain comes from the part after '@'; when that part holds '>' or a line break, the
    // expected domain is "localhost".
    EXPECT_TRUE(MimeMessage::newMessageId("bad>\r\n").endsWith("@localhost"));
}

TEST(SmtpReply, ParsesSingleMultiAndBrokenReplies)
{
    // addLine returns true once a reply is complete. In the cases, "250-" lines continue the reply
    // and "250 c" ends it, so "extra" is never fed in. A bare "221" is a whole reply, and a line
    // that is not a continuation ends the reply with code 0.
    struct Case
    {
        QList<QByteArray> lines;
        int consumed;
        int code;
        QString last;
    };
    const Case cases[] = {
        {{"250 ok"}, 1, 250, "250 ok"},
        {{"250-a", "250-b", "250 c", "extra"}, 3, 250, "250 c"},
        {{"221"}, 1, 221, "221"},
        {{"250-a", "garbage"}, 2, 0, "garbage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        SmtpReplyParser parser;
        int consumed = 0;
        for (const QByteArray& l : c.lines) {
            ++consumed;
            if (parser.addLine(l))
                break;
        }
        const SmtpReply r = parser.takeReply();
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.lastLine(), c.last);
    }
}

TEST(SmtpReply, ReadsEhloExtensions)
{
    // offers compares keywords without regard to case and skips the first line, so the host name
    // "mail.example" is not a keyword. authMechanisms merges the "AUTH " and "AUTH=" lines and
    // lists LOGIN once.
    SmtpReply r{
        250,
        {"250-mail.example Hello", "250-STARTTLS", "250-AUTH LOGIN PLAIN", "250-AUTH=LOGIN CRAM-MD5", "250 SIZE 1000"}};
    EXPECT_TRUE(r.offers("starttls"));
    EXPECT_TRUE(r.offers("SIZE"));
    EXPECT_FALSE(r.offers("mail.example"));
    EXPECT_EQ(r.authMechanisms(), (QStringList{"LOGIN", "PLAIN", "CRAM-MD5"}));
}
