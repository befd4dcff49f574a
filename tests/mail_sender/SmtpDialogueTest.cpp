// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Application.h"
#include "platform/mail/MailSender.h"
#include "platform/mail/SmtpError.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TestPorts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace {

// Adds two recipients with a 5 s wait; the user and password match withAuth, so login succeeds
// unless a test changes them.
void prepare(TMailSender& sender, quint16 port)
{
    sender.Host = "127.0.0.1";
    sender.Port = QString::number(port);
    sender.From = "ibpt@qor.test";
    sender.FromName = "Loja : Teste";
    sender.Username = "ibpt=qor.test";
    sender.Password = "TestPass1234";
    sender.Subject = "TABELA IBPT ATUALIZADA";
    sender.IsHTML = true;
    sender.Body = {"<html>", "</html>"};
    sender.AddAddress("gerencia@qor.test", "EMPRESA");
    sender.AddAddress("ana@loja.test", "Ana");
    sender.setTimeoutMs(5000);
}

// The message of the error Send raised, or "(sent)"; std::string so that
// failures print readable text.
std::string sendResult(TMailSender& sender)
{
    // Only ESmtpError becomes a string; any other exception escapes and fails the test.
    try {
        sender.Send();
        return "(sent)";
    } catch (const ESmtpError& e) {
        return e.message().toStdString();
    }
}

SmtpTestServer::Options withAuth(QStringList mechanisms = {"PLAIN", "LOGIN"})
{
    SmtpTestServer::Options o;
    o.authMechanisms = std::move(mechanisms);
    o.user = "ibpt=qor.test";
    o.password = "TestPass1234";
    return o;
}

} // namespace

TEST(SmtpDialogue, DeliversWithEitherAuthMethodAndClearsTheContent)
{
    // Each mechanism is offered alone, so a delivery proves that the sender used that one.
    for (const char* mechanism : {"PLAIN", "LOGIN"}) {
        SCOPED_TRACE(mechanism);
        SmtpTestServer server(withAuth({QString::fromLatin1(mechanism)}));
        TMailSender sender;
        prepare(sender, server.port());
        EXPECT_EQ(sendResult(sender), "(sent)");
        ASSERT_EQ(server.messages().size(), 1);
        const SmtpTestServer::Message m = server.messages()[0];
        EXPECT_EQ(m.mailFrom, "ibpt@qor.test");
        EXPECT_EQ(m.recipients, (QStringList{"gerencia@qor.test", "ana@loja.test"}));
        EXPECT_EQ(m.authUser, "ibpt=qor.test");
        EXPECT_FALSE(m.encrypted);
        // After a successful send, recipients, subject and body are expected to be empty, while
        // the host is kept.
        EXPECT_TRUE(sender.Recipients().isEmpty());
        EXPECT_TRUE(sender.Subject.isEmpty());
        EXPECT_TRUE(sender.Body.isEmpty());
        EXPECT_EQ(sender.Host, "127.0.0.1"); // connection settings stay
        EXPECT_EQ(server.commands().last(), "QUIT");
    }
}

TEST(SmtpDialogue, FallsBackToHeloWhenEhloIsRefused)
{
    SmtpTestServer::Options o;
    o.refuseEhlo = true;
    SmtpTestServer server(o);
    TMailSender sender;
    prepare(sender, server.port());
    EXPECT_EQ(sendResult(sender), "(sent)");
    // commands()[0] is the refused EHLO, so the HELO fallback is the second command.
    EXPECT_TRUE(server.commands()[1].startsWith("HELO ")) << server.commands().join('|').toStdString();
    EXPECT_EQ(server.messages().size(), 1);
}

// Every step's failure row: the step's text and the details collected over
// all failed attempts of the send, each piece once.
TEST(SmtpDialogue, FailingStepsRaiseTheirTextsWithTheServersReplies)
{
    struct Case
    {
        const char* name;
        std::function<void(SmtpTestServer&)> script;
        QString expected;
        int delivered;
    };
    // The first RCPT, for the first recipient, is accepted, and the second recipient is then
    // refused on each of the three attempts; the refusal text is expected only once.
    const QStringList refused3{"550 5.1.1 No such user", "550 5.1.1 No such user", "550 5.1.1 No such user"};
    const Case cases[] = {
        {"recipient refused three times",
         [&](SmtpTestServer& s) { s.script("RCPT", QStringList{"250 ok"} + refused3); },
         "SMTP Error: Unable to send MailTo.\r\n550 5.1.1 No such user", 0},
        {"recipient refused twice then accepted",
         [](SmtpTestServer& s) {
             // Two refusals followed by the default accept show that a send makes up to three
             // attempts.
             s.script("RCPT", {"451 4.3.0 Try again", "451 4.3.0 Try again"});
         },
         "(sent)", 1},
        {"sender refused with two texts",
         [](SmtpTestServer& s) {
             // Of the three replies, the repeated 451 appears once, followed by the 452, in the
             // order they came.
             s.script("MAIL", {"451 4.3.0 Busy", "451 4.3.0 Busy", "452 4.3.1 Full"});
         },
         "SMTP Error: Unable to send MailFrom.\r\n451 4.3.0 Busy\r\n452 4.3.1 Full", 0},
        {"data refused",
         [](SmtpTestServer& s) {
             s.script("DATA", {"554 5.3.0 No", "554 5.3.0 No", "554 5.3.0 No"});
         },
         "SMTP Error: Unable to send Mail data.\r\n554 5.3.0 No", 0},
        {"message refused at its end, on each of three connections",
         [](SmtpTestServer& s) {
             s.script("END", {"552 5.3.4 Too big", "552 5.3.4 Too big", "552 5.3.4 Too big"});
         },
         "SMTP Error: Unable to send Mail data.\r\n552 5.3.4 Too big", 0},
        {"details gather over steps",
         [](SmtpTestServer& s) {
             // The step text is that of the last failure, while the details also hold the RCPT
             // refusal from an earlier attempt.
             s.script("RCPT", {"451 4.3.0 Try again"});
             s.script("DATA", {"554 5.3.0 No", "554 5.3.0 No", "554 5.3.0 No"});
         },
         "SMTP Error: Unable to send Mail data.\r\n451 4.3.0 Try again\r\n554 5.3.0 No", 0},
        {"quit answered 250 after the message was accepted",
         [](SmtpTestServer& s) {
             // A QUIT reply other than 221 after the message was accepted still counts as sent.
             s.script("QUIT", {"250 Ok", "250 Ok", "250 Ok"});
         },
         "(sent)", 1},
        {"greeting refused",
         [](SmtpTestServer& s) {
             // A refused greeting is reported as the login step.
             s.script("GREETING", {"554 No service", "554 No service", "554 No service"});
         },
         "SMTP Error: Unable to Login.\r\n554 No service", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(withAuth());
        c.script(server);
        TMailSender sender;
        prepare(sender, server.port());
        EXPECT_EQ(sendResult(sender), c.expected.toStdString());
        EXPECT_EQ(server.messages().size(), c.delivered);
        EXPECT_TRUE(sender.Recipients().isEmpty());
    }
}

TEST(SmtpDialogue, WrongPasswordFailsLoginAfterThreeConnections)
{
    SmtpTestServer server(withAuth());
    TMailSender sender;
    prepare(sender, server.port());
    sender.Password = "wrong";
    EXPECT_EQ(sendResult(sender), "SMTP Error: Unable to Login.\r\n535 5.7.8 Authentication credentials invalid");
    // Each of the three login attempts uses its own connection.
    EXPECT_EQ(server.connections(), 3);
}

TEST(SmtpDialogue, UnreachableServerShowsTheSocketErrorWithAFullStop)
{
    TMailSender sender;
    prepare(sender, TestPorts::unused());
    const std::string message = sendResult(sender);
    // TestPorts::unused gives a port with no listener; the error dialog text adds the closing full
    // stop.
    EXPECT_EQ(message, "SMTP Error: Unable to Login.\r\n111 - Connection refused");
    EXPECT_EQ(Application::errorDialogText(QString::fromStdString(message)).toStdString(),
              "SMTP Error: Unable to Login.\r\n111 - Connection refused.");
}

TEST(SmtpDialogue, EachLoginAttemptOpensANewConnection)
{
    SmtpTestServer::Options o;
    o.closeOnConnect = true;
    SmtpTestServer server(o);
    TMailSender sender;
    prepare(sender, server.port());
    const std::string message = sendResult(sender);
    EXPECT_TRUE(message.starts_with("SMTP Error: Unable to Login.\r\n")) << message;
    EXPECT_EQ(server.connections(), 3);
}

TEST(SmtpDialogue, ASilentServerFailsWithinTheTimeOut)
{
    SmtpTestServer::Options o;
    o.silent = true;
    SmtpTestServer server(o);
    TMailSender sender;
    prepare(sender, server.port());
    sender.setTimeoutMs(300);
    // A 300 ms wait shows up in the message as "0.3 s".
    EXPECT_EQ(sendResult(sender), "SMTP Error: Unable to Login.\r\n110 - No reply from the server within 0.3 s");
    EXPECT_EQ(server.connections(), 3);
}

TEST(SmtpDialogue, HostAndPortProblemsFailBeforeConnecting)
{
    TMailSender sender;
    prepare(sender, 25);
    // An empty host fails with no step line; the port "smtp" fails the login step, naming the
    // valid range 1 to 65535.
    sender.Host.clear();
    EXPECT_EQ(sendResult(sender), "SMTP Error: Server not informed");
    prepare(sender, 25);
    sender.Port = "smtp";
    EXPECT_EQ(sendResult(sender),
              "SMTP Error: Unable to Login.\r\nInvalid SMTP port \"smtp\": the port must be a number from 1 to 65535");
}

TEST(SmtpDialogue, AddressesWithLineBreaksOrBracketsAreRefusedBeforeSending)
{
    struct Case
    {
        QString address, name, expected;
    };
    // The addresses are checked before any connection is made, and the recipients are cleared even
    // so. CR and LF appear escaped as \r\n in the message, and in the second case the line-break
    // reason wins over the bracket.
    const Case cases[] = {
        {"a@x.test\r\nRCPT TO:<evil@x.test>", "",
         "SMTP Error: Invalid recipient address \"a@x.test\\r\\nRCPT TO:<evil@x.test>\": line breaks are not allowed "
         "in an address"},
        {"a@x.test>\r\nDATA", "Ana",
         "SMTP Error: Invalid recipient address \"a@x.test>\\r\\nDATA\": line breaks are not allowed in an address"},
        {"a@x.test> NOTIFY=NEVER", "Ana",
         "SMTP Error: Invalid recipient address \"a@x.test> NOTIFY=NEVER\": angle brackets are not allowed in an "
         "address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        SmtpTestServer server;
        TMailSender sender;
        prepare(sender, server.port());
        sender.AddAddress(c.address, c.name);
        EXPECT_EQ(sendResult(sender), c.expected.toStdString());
        EXPECT_EQ(server.connections(), 0);
        EXPECT_TRUE(sender.Recipients().isEmpty());
    }
}

TEST(SmtpDialogue, DisplayNamesWithLineBreaksReachTheHeaderEncoded)
{
    SmtpTestServer server;
    TMailSender sender;
    prepare(sender, server.port());
    sender.FromName = "Loja : X\r\nBcc: spy@evil.test";
    sender.AddAddress("b@loja.test", "Beto\r\nX-Injected: 1");
    EXPECT_EQ(sendResult(sender), "(sent)");
    ASSERT_EQ(server.messages().size(), 1);
    const QByteArray data = server.messages()[0].data;
    EXPECT_FALSE(data.contains("\nBcc:"));
    EXPECT_FALSE(data.contains("\nX-Injected:"));
    // The CR LF, ':', '@' and '.' of the From name come out Q-encoded, so no header line starts
    // with "Bcc:".
    EXPECT_TRUE(data.startsWith("From: =?UTF-8?Q?Loja_=3A_X=0D=0ABcc=3A_spy=40evil=2Etest?= <ibpt@qor.test>\r\n"))
        << data.left(200).toStdString();
    EXPECT_EQ(server.messages()[0].recipients, (QStringList{"gerencia@qor.test", "ana@loja.test", "b@loja.test"}));
}

// What a stuck server does to the dialogue on the wire: the wait is 0.3 s
// here, the server's stall 10 s, which ends when the client gives up.
namespace {

QByteArray messageId(const QByteArray& data)
{
    // trimmed drops the \r left by splitting on '\n'.
    for (const QByteArray& line : data.split('\n'))
        if (line.startsWith("Message-ID: "))
            return line.trimmed();
    return "(none)";
}

// The 300 ms wait is far below the 10 s stall, so the stall always outlasts the client's wait.
constexpr int kWaitMs = 300;
constexpr int kStallMs = 10000;

} // namespace

TEST(SmtpDialogue, AStallAfterTheFinalDotResendsOnANewConnectionWithTheSameMessageId)
{
    SmtpTestServer server(withAuth());
    server.stall("END", kStallMs);
    TMailSender sender;
    prepare(sender, server.port());
    sender.setTimeoutMs(kWaitMs);
    EXPECT_EQ(sendResult(sender), "(sent)");
    // The server kept the first copy before it stalled: a duplicate, not a loss.
    const QList<SmtpTestServer::Message> messages = server.messages();
    ASSERT_EQ(messages.size(), 2);
    // Equal Message-IDs show that the retry resends the same built message rather than a new one.
    EXPECT_EQ(messageId(messages[0].data), messageId(messages[1].data));
    const QList<QStringList> sessions = server.sessions();
    ASSERT_EQ(sessions.size(), 2);
    // The message and its dot are not commands, so the stalled session ends at DATA.
    EXPECT_EQ(sessions[0].last(), "DATA"); // nothing more was said on the stalled connection
    EXPECT_EQ(sessions[1].count("DATA"), 1);
    EXPECT_EQ(sessions[1].last(), "QUIT");
}

TEST(SmtpDialogue, AServerThatNeverAnswersTheFinalDotFailsTheDataStep)
{
    SmtpTestServer server(withAuth());
    // Stalling three times makes every attempt fail at the data step.
    server.stall("END", kStallMs, 3);
    TMailSender sender;
    prepare(sender, server.port());
    sender.setTimeoutMs(kWaitMs);
    EXPECT_EQ(sendResult(sender),
              "SMTP Error: Unable to send Mail data.\r\n110 - No reply from the server within 0.3 s");
    const QList<QStringList> sessions = server.sessions();
    ASSERT_EQ(sessions.size(), 3);
    for (const QStringList& commands : sessions) {
        EXPECT_EQ(commands.count("DATA"), 1);
        EXPECT_EQ(commands.last(), "DATA");
    }
}

// A reply that comes after the wait must never be taken for the answer to
// the next command: the connection it would arrive on is closed, and the
// retry is a whole transaction on a new one.
TEST(SmtpDialogue, ALateReplyIsNeverReadAsTheNextAnswer)
{
    struct Case
    {
        const char* event;
        QString lastOnFirstConnection;
    };
    // A stalled greeting leaves the first session with no command at all, hence the empty
    // expectation.
    const Case cases[] = {{"GREETING", ""}, {"EHLO", "EHLO"}, {"AUTH", "AUTH"},
                          {"MAIL", "MAIL"}, {"RCPT", "RCPT"}, {"DATA", "DATA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        SmtpTestServer server(withAuth());
        // Twice the wait (600 ms), so the reply always arrives after the client has given up.
        server.stall(c.event, 2 * kWaitMs); // answers after the client's wait
        TMailSender sender;
        prepare(sender, server.port());
        sender.setTimeoutMs(kWaitMs);
        EXPECT_EQ(sendResult(sender), "(sent)");
        EXPECT_EQ(server.messages().size(), 1);
        const QList<QStringList> sessions = server.sessions();
        ASSERT_EQ(sessions.size(), 2);
        const QString last = sessions[0].isEmpty() ? QString() : sessions[0].last().section(u' ', 0, 0);
        EXPECT_EQ(last, c.lastOnFirstConnection);
        EXPECT_EQ(sessions[1].first().section(u' ', 0, 0), "EHLO");
        EXPECT_EQ(sessions[1].last(), "QUIT");
        // MAIL, two RCPTs and DATA, 4 in all, on the second connection show that the whole
        // transaction is repeated there.
        EXPECT_EQ(sessions[1].filter(QRegularExpression("^(MAIL|RCPT|DATA)")).size(), 4);
    }
}
