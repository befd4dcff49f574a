// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/UpdateReport.h"

#include "platform/mail/MailSender.h"
#include "platform/mail/SmtpError.h"
#include "tests/report/ReportMailFixture.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPorts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace ReportMailFixture;

namespace {

// The server offers PLAIN and LOGIN and accepts only this user and password. The tests expect the
// sender to log in with them from the fixture's built-in values.
SmtpTestServer::Options authenticating()
{
    SmtpTestServer::Options o;
    o.authMechanisms = {"PLAIN", "LOGIN"};
    o.user = "ibpt=qor.test";
    o.password = "TestPass1234";
    return o;
}

// Only the port and one named recipient are set. Every other setting keeps its default, so each
// test changes just what it checks.
ReportMailSettings settingsFor(const SmtpTestServer& server)
{
    ReportMailSettings s;
    s.PortaSmtp = QString::number(server.port());
    s.Email1 = "ana@loja.test";
    s.Contato1 = "Ana";
    return s;
}

// The 5 s timeout keeps a stuck exchange from stalling the test. The result is "(sent)" or the
// ESmtpError text, so tests compare strings.
std::string send(const ReportMailSettings& settings)
{
    TMailSender sender;
    sender.setTimeoutMs(5000);
    try {
        SendUpdateReport(sender, settings, builtIn(), values(), now());
        return "(sent)";
    } catch (const ESmtpError& e) {
        return e.message().toStdString();
    }
}

// The header block of a delivered message, unfolded, one entry per field.
QStringList headerLines(const QByteArray& data)
{
    // The header block ends at the first empty line. When there is none, indexOf gives -1 and
    // left(-1) returns all of data.
    const QByteArray head = data.left(data.indexOf("\r\n\r\n"));
    // Folded lines, a CR LF followed by a space, are joined with one space. Latin-1 maps each raw
    // byte to one character, so encoded words stay as sent.
    return QString::fromLatin1(head).replace("\r\n ", " ").split("\r\n");
}

QString header(const QByteArray& data, const QString& name)
{
    // The first field with the exact name and ": " wins. "(absent)" makes a missing field show up
    // plainly in a comparison.
    for (const QString& line : headerLines(data))
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2);
    return "(absent)";
}

} // namespace

TEST(UpdateReport, RecipientsFollowTheSettings)
{
    struct Case
    {
        const char* name;
        QString email1, contato1, email2, contato2, email3, contato3;
        QStringList envelope;
        QString to;
    };
    // These cases show the sender's rules. The report address always comes first, named "EMPRESA".
    // An empty Email2 is skipped even when Contato2 is set, and an address without a contact goes
    // bare. A blank Contato1 lets Email1 split at ';' into separate addresses, while a named
    // contact keeps the whole string as one address. An empty Email1 still produces an empty RCPT
    // that this server accepts.
    const Case cases[] = {
        {"Email2 empty, Email3 set",
         "ana@loja.test",
         "Ana",
         "",
         "Beto",
         "caio@loja.test",
         "Caio",
         {"gerencia@qor.test", "ana@loja.test", "caio@loja.test"},
         "\"EMPRESA\" <gerencia@qor.test>, \"Ana\" <ana@loja.test>, \"Caio\" <caio@loja.test>"},
        {"all three",
         "ana@loja.test",
         "Ana",
         "beto@loja.test",
         "",
         "caio@loja.test",
         "Caio",
         {"gerencia@qor.test", "ana@loja.test", "beto@loja.test", "caio@loja.test"},
         "\"EMPRESA\" <gerencia@qor.test>, \"Ana\" <ana@loja.test>, beto@loja.test, \"Caio\" <caio@loja.test>"},
        {"Contato1 blank, two addresses",
         "ana@loja.test;beto@loja.test",
         " ",
         "",
         "",
         "",
         "",
         {"gerencia@qor.test", "ana@loja.test", "beto@loja.test"},
         "\"EMPRESA\" <gerencia@qor.test>, ana@loja.test, beto@loja.test"},
        {"Contato1 set, two addresses",
         "ana@loja.test;beto@loja.test",
         "Ana",
         "",
         "",
         "",
         "",
         {"gerencia@qor.test", "ana@loja.test;beto@loja.test"},
         "\"EMPRESA\" <gerencia@qor.test>, \"Ana\" <ana@loja.test;beto@loja.test>"},
        {"Email1 empty, accepted by the server",
         "",
         "",
         "",
         "",
         "",
         "",
         {"gerencia@qor.test", ""},
         "\"EMPRESA\" <gerencia@qor.test>, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case means messages() holds only this case's single message.
        SmtpTestServer server(authenticating());
        ReportMailSettings s = settingsFor(server);
        s.Email1 = c.email1;
        s.Contato1 = c.contato1;
        s.Email2 = c.email2;
        s.Contato2 = c.contato2;
        s.Email3 = c.email3;
        s.Contato3 = c.contato3;
        EXPECT_EQ(send(s), "(sent)");
        ASSERT_EQ(server.messages().size(), 1);
        EXPECT_EQ(toStd(server.messages()[0].recipients), toStd(c.envelope));
        EXPECT_EQ(header(server.messages()[0].data, "To").toStdString(), c.to.toStdString());
    }
}

TEST(UpdateReport, EmptyEmail1RefusedThreeTimesFailsTheSend)
{
    SmtpTestServer server(authenticating());
    const QString refusal = "501 5.1.3 Bad recipient address syntax";
    // The first RCPT, for the report address, is accepted and the next three are refused. The
    // sender tries the empty address three times and then fails with the last reply.
    server.script("RCPT", {"250 2.1.5 Ok", refusal, refusal, refusal});
    ReportMailSettings s = settingsFor(server);
    s.Email1.clear();
    s.Contato1.clear();
    EXPECT_EQ(send(s), "SMTP Error: Unable to send MailTo.\r\n501 5.1.3 Bad recipient address syntax");
    EXPECT_EQ(server.commands().count("RCPT TO:<>"), 3);
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST(UpdateReport, TheMessageCarriesTheReportAsOneBase64HtmlPart)
{
    SmtpTestServer server(authenticating());
    EXPECT_EQ(send(settingsFor(server)), "(sent)");
    ASSERT_EQ(server.messages().size(), 1);
    const SmtpTestServer::Message m = server.messages()[0];
    EXPECT_EQ(m.mailFrom, "ibpt@qor.test");
    EXPECT_EQ(m.authUser, "ibpt=qor.test");

    const QByteArray& data = m.data;
    EXPECT_EQ(header(data, "From").toStdString(), "=?UTF-8?Q?Loja_=3A_Mercado_S=C3=A3o_Jo=C3=A3o?= <ibpt@qor.test>");
    EXPECT_EQ(header(data, "Subject").toStdString(), "TABELA IBPT ATUALIZADA");
    EXPECT_EQ(header(data, "MIME-Version").toStdString(), "1.0");
    const QStringList fields = headerLines(data);
    // Date must be at least the third header field. The three priority fields must follow it
    // directly, in this order.
    const qsizetype date = fields.indexOf(QRegularExpression("^Date: .*"));
    ASSERT_GE(date, 2);
    EXPECT_EQ(toStd(fields.mid(date + 1, 3)), toStd({"Priority: urgent", "X-Priority: 1", "X-MSMAIL-Priority: High"}));
    const QString contentType = header(data, "Content-Type");
    ASSERT_TRUE(contentType.startsWith("multipart/mixed; boundary=\"")) << contentType.toStdString();
    // The boundary is the quoted value in Content-Type. Each delimiter line in the body begins
    // with "--" and then that value.
    const QByteArray boundary = "--" + contentType.section('"', 1, 1).toLatin1();

    // Exactly one part between the boundaries.
    EXPECT_EQ(data.count(boundary + "\r\n"), 1);
    EXPECT_EQ(data.count(boundary + "--\r\n"), 1);
    // The part runs from just after the opening delimiter and its CR LF up to the CR LF before the
    // closing delimiter.
    const qsizetype partStart = data.indexOf(boundary + "\r\n") + boundary.size() + 2;
    const qsizetype partEnd = data.indexOf("\r\n" + boundary + "--");
    const QByteArray part = data.mid(partStart, partEnd - partStart);
    const qsizetype split = part.indexOf("\r\n\r\n");
    EXPECT_EQ(part.left(split).toStdString(), "Content-Type: text/html; charset=UTF-8\r\n"
                                              "Content-Transfer-Encoding: base64\r\n"
                                              "Content-Disposition: inline\r\n"
                                              "Content-Description: HTML text");
    // Every base64 line but the last must be exactly 72 characters once trimmed of its CR, and the
    // last at most 72.
    const QList<QByteArray> base64 = part.mid(split + 4).trimmed().split('\n');
    ASSERT_GT(base64.size(), 1);
    for (qsizetype i = 0; i + 1 < base64.size(); ++i)
        EXPECT_EQ(base64[i].trimmed().size(), 72) << "line " << i;
    EXPECT_LE(base64.last().trimmed().size(), 72);
    // fromBase64 in its default mode skips characters outside the alphabet, so the line breaks do
    // not disturb decoding.
    const QByteArray body = QByteArray::fromBase64(part.mid(split + 4));
    EXPECT_EQ(body.toStdString(), bodyText().toStdString());
    // The body has one CR LF per line, 74 in all, matching reportBodyLines.
    EXPECT_EQ(body.count("\r\n"), 74);
}

TEST(UpdateReport, ContentIsClearedAfterAFailedSend)
{
    TMailSender sender;
    sender.setTimeoutMs(2000);
    ReportMailSettings s;
    // Nothing listens on this port, so the connection fails and SendUpdateReport throws.
    // Afterwards recipients, body and subject must be empty, while the username and from name stay
    // set.
    s.PortaSmtp = QString::number(TestPorts::unused());
    s.Email1 = "ana@loja.test";
    EXPECT_THROW(SendUpdateReport(sender, s, builtIn(), values(), now()), ESmtpError);
    EXPECT_TRUE(sender.Recipients().isEmpty());
    EXPECT_TRUE(sender.Body.isEmpty());
    EXPECT_TRUE(sender.Subject.isEmpty());
    EXPECT_EQ(sender.Username.toStdString(), "ibpt=qor.test");
    EXPECT_EQ(sender.FromName.toStdString(), "Loja : Mercado São João");
}
