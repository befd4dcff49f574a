// SPDX-License-Identifier: GPL-3.0-or-later
// The SMTP dialogue's steps, retries and failure texts against a scripted
// transport: what was sent on which connection, and what the send ended with.
#include "platform/mail/SmtpDialogue.h"
#include "platform/mail/SmtpError.h"
#include "tests/mail_sender/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Transcripts print as text when they differ.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Script = std::function<void(ScriptedTransport&)>;

// These are outcome markers taken from the scripted transport. The cases use kStall for a step the
// server never answers within the wait, and put kLate in front of a reply that comes too late.
const QString kStall = ScriptedTransport::kStall;
const QString kLate = ScriptedTransport::kLate;
// The expected EHLO is built from the dialogue's own client name, so transcripts follow whatever
// name it announces. The HELO row reuses it with mid(5), which drops "EHLO ".
const QString kEhlo = QStringLiteral("EHLO ") + QString::fromLatin1(SmtpDialogue::clientName());
// The envelope is one MAIL FROM, then one RCPT TO for each recipient, in the order send() passes
// them.
const QStringList kEnvelope{"MAIL FROM:<ibpt@qor.test>", "RCPT TO:<ana@loja.test>", "RCPT TO:<beto@loja.test>"};
const QStringList kData{"DATA", "<message>"};
// The transport records the closing of a connection as "close", after QUIT.
const QStringList kQuit{"QUIT", "close"};
const QStringList kClose{"close"};
const QStringList kGreet{"connect", kEhlo};
// kWhole is a complete successful transaction on one connection. Retry rows show the failed
// connection's entries and then kWhole.
const QStringList kWhole = kGreet + kEnvelope + kData + kQuit;

// Every case uses the same test credentials, so expected AUTH lines can be built from them. A step
// wait of 20 ms keeps each stalled step, and so each retry case, short. tls is off unless a case
// turns it on, so STARTTLS is only tried in those cases.
SmtpDialogue::Settings settings(bool tls = false)
{
    SmtpDialogue::Settings s;
    s.host = "mail.test";
    s.port = "587";
    s.username = "ibpt=qor.test";
    s.password = "TestPass1234";
    s.tls = tls;
    s.stepWaitMs = 20;
    return s;
}

// Runs one whole send on a fresh dialogue and reduces its outcome to one string: "(sent)" on
// success, or the ESmtpError message. This lets each case compare its result with a single
// EXPECT_EQ.
std::string send(ScriptedTransport& transport, const SmtpDialogue::Settings& s, QStringList* trace = nullptr)
{
    SmtpDialogue dialogue(s, transport);
    // The trace hook is set only when a caller wants the lines. Most cases leave it unset.
    if (trace)
        dialogue.trace = [trace](const QString& line) { trace->append(line); };
    try {
        // There are two recipients, so RCPT TO appears twice in every transcript. The body already
        // ends with the CRLF.CRLF end-of-data line.
        dialogue.send("ibpt@qor.test", {"ana@loja.test", "beto@loja.test"}, "Subject: x\r\n\r\nx\r\n.\r\n");
        return "(sent)";
    } catch (const ESmtpError& e) {
        return e.message().toStdString();
    }
}

// One row of a retry table. script sets up the transport's replies before the send. log is the
// expected transcript of everything the transport recorded, over every connection of the send, in
// order.
struct Case
{
    const char* name;
    Script script;
    std::string result;
    QStringList log;
    // Only the STARTTLS rows set this. All other rows send with tls off.
    bool tls = false;
};

// Each case gets its own transport, so no scripted reply and no log entry carries over from the
// previous row.
void check(const Case& c)
{
    SCOPED_TRACE(c.name);
    ScriptedTransport transport;
    c.script(transport);
    EXPECT_EQ(send(transport, settings(c.tls)), c.result);
    EXPECT_EQ(transport.log, c.log);
}

// Gives n copies of one outcome, for steps scripted to fail the same way on every attempt.
QStringList times(int n, const QString& outcome)
{
    return QStringList(n, outcome);
}

} // namespace

// A refusal is asked again on the same connection; anything that leaves the
// connection's state unknown closes it, and the retry is a whole transaction
// on a new one.
TEST(SmtpSteps, RetriesKeepTheConnectionOnlyWhileClientAndServerAreInStep)
{
    const Case cases[] = {
        {"an accepting server", [](ScriptedTransport&) {}, "(sent)", kWhole},
        {"EHLO refused: HELO on the same connection", [](ScriptedTransport& t) { t.script("EHLO", {"502 5.5.1 No"}); },
         "(sent)", QStringList{"connect", kEhlo, "HELO " + kEhlo.mid(5)} + kEnvelope + kData + kQuit},
        {"EHLO unanswered: a new connection, no HELO on the silent one",
         [](ScriptedTransport& t) { t.script("EHLO", {kStall}); }, "(sent)", kGreet + kClose + kWhole},
        {"greeting that is no SMTP reply", [](ScriptedTransport& t) { t.script("GREETING", {"hello there"}); },
         "(sent)", QStringList{"connect", "close"} + kWhole},
        {"sender refused twice: asked again on the same connection",
         [](ScriptedTransport& t) {
             // Two busy refusals are followed by the transport's normal reply. The transcript has
             // MAIL FROM three times on the first connection before the recipients, with no close
             // in between.
             t.script("MAIL", {"451 4.3.0 Busy", "451 4.3.0 Busy"});
         },
         "(sent)", kGreet + QStringList{kEnvelope[0], kEnvelope[0]} + kEnvelope + kData + kQuit},
        {"sender unanswered: the whole transaction on a new connection",
         [](ScriptedTransport& t) { t.script("MAIL", {kStall}); }, "(sent)",
         kGreet + QStringList{kEnvelope[0], "close"} + kWhole},
        {"421 to the sender: the server is closing",
         [](ScriptedTransport& t) { t.script("MAIL", {"421 4.3.2 Shutting down"}); }, "(sent)",
         kGreet + QStringList{kEnvelope[0], "close"} + kWhole},
        {"second recipient answered late: both recipients again on a new connection",
         [](ScriptedTransport& t) {
             // The first recipient is answered in time and the second only late. Rather than read
             // that late 250 as the answer to a later command, the dialogue closes. The retry
             // sends both recipients again on a new connection.
             t.script("RCPT", {"250 Ok", kLate + "250 Ok"});
         },
         "(sent)", kGreet + kEnvelope + kClose + kWhole},
        {"connection lost at DATA", [](ScriptedTransport& t) { t.script("DATA", {ScriptedTransport::kDrop}); },
         "(sent)", kGreet + kEnvelope + QStringList{"DATA", "close"} + kWhole},
        {"two replies to one command: the extra one is not taken for the next answer",
         [](ScriptedTransport& t) { t.script("MAIL", {"250 Ok\r\n250 Ok"}); }, "(sent)",
         kGreet + QStringList{kEnvelope[0], "close"} + kWhole},
        {"end of data unanswered once: the message again, on a new connection",
         [](ScriptedTransport& t) { t.script("END", {kStall}); }, "(sent)",
         kGreet + kEnvelope + kData + kClose + kWhole},
        {"end of data answered late: the late reply is never read",
         [](ScriptedTransport& t) { t.script("END", {kLate + "250 Ok: queued"}); }, "(sent)",
         kGreet + kEnvelope + kData + kClose + kWhole},
        {"end of data refused once: the message again, on a new connection",
         [](ScriptedTransport& t) { t.script("END", {"451 4.3.0 Try later"}); }, "(sent)",
         kGreet + kEnvelope + kData + kClose + kWhole},
        {"QUIT refused after the message was accepted: asked again, the mail is sent",
         [](ScriptedTransport& t) { t.script("QUIT", times(3, "250 Ok")); }, "(sent)",
         kGreet + kEnvelope + kData + QStringList{"QUIT", "QUIT", "QUIT", "close"}},
        {"QUIT unanswered after the message was accepted: closed, the mail is sent",
         [](ScriptedTransport& t) { t.script("QUIT", {kStall}); }, "(sent)", kWhole},
        {"STARTTLS offered and used", [](ScriptedTransport& t) { t.ehloKeywords = {"STARTTLS"}; }, "(sent)",
         QStringList{"connect", kEhlo, "STARTTLS", "tls", kEhlo} + kEnvelope + kData + kQuit, true},
        {"handshake after STARTTLS stalls once: a new connection",
         [](ScriptedTransport& t) {
             // STARTTLS is advertised and the handshake stalls on the first connection only.
             t.ehloKeywords = {"STARTTLS"};
             // The second connection repeats STARTTLS and the handshake, then sends EHLO again
             // over the encrypted channel before the envelope.
             t.script("TLS", {kStall});
         },
         "(sent)",
         QStringList{"connect", kEhlo, "STARTTLS", "tls", "close", "connect", kEhlo, "STARTTLS", "tls", kEhlo} +
             kEnvelope + kData + kQuit,
         true},
        {"bytes along with the 220 to STARTTLS: never read as if encrypted",
         [](ScriptedTransport& t) {
             t.ehloKeywords = {"STARTTLS"};
             // The extra "250 injected" arrives in the same read as the 220. The first connection
             // shows no "tls" entry: it is closed without a handshake, and the send succeeds on
             // the next one.
             t.script("STARTTLS", {"220 Go ahead\r\n250 injected"});
         },
         "(sent)",
         QStringList{"connect", kEhlo, "STARTTLS", "close", "connect", kEhlo, "STARTTLS", "tls", kEhlo} + kEnvelope +
             kData + kQuit,
         true},
        {"attempts are counted per step over the whole send",
         [](ScriptedTransport& t) {
             // The MAIL stall closes the first connection.
             t.script("MAIL", {kStall});
             // The empty first entry lets the first connect through, as its transcript shows. The
             // next two connects are refused, and the fourth carries kWhole. The connect step's
             // two failures do not add to MAIL's one, so the send still succeeds.
             t.script("CONNECT", {"", ScriptedTransport::kRefuse, ScriptedTransport::kRefuse});
         },
         "(sent)", kGreet + QStringList{kEnvelope[0], "close", "connect", "connect"} + kWhole},
    };
    for (const Case& c : cases)
        check(c);
}

// Each step's failure text with the details collected over all failed
// attempts of the send, each piece once.
TEST(SmtpSteps, AStepOutOfAttemptsEndsTheSendWithItsText)
{
    // This is the expected AUTH PLAIN response: an empty authorization part, NUL, user, NUL,
    // password, which is 1 + 13 + 1 + 12 = 27 bytes. The explicit length keeps the embedded NULs;
    // built from the char pointer alone, the array would stop at the first byte.
    const QString auth = "AUTH PLAIN " + QByteArray("\0ibpt=qor.test\0TestPass1234", 27).toBase64();
    const Case cases[] = {
        {"connection refused three times",
         [](ScriptedTransport& t) { t.script("CONNECT", times(3, "<refuse>")); },
         "SMTP Error: Unable to Login.\r\n111 - Connection refused",
         {"connect", "connect", "connect"}},
        {"greeting never comes",
         [](ScriptedTransport& t) { t.script("GREETING", times(3, kStall)); },
         "SMTP Error: Unable to Login.\r\n110 - No reply from the server",
         {"connect", "close", "connect", "close", "connect", "close"}},
        {"handshake after STARTTLS never comes",
         [](ScriptedTransport& t) {
             t.ehloKeywords = {"STARTTLS"};
             // The handshake stalls on all three connections. Its detail is "Network operation
             // timed out", unlike the "No reply from the server" of an unanswered command.
             t.script("TLS", times(3, kStall));
         },
         "SMTP Error: Unable to Login.\r\n110 - Network operation timed out",
         QStringList{"connect", kEhlo, "STARTTLS", "tls", "close"} +
             QStringList{"connect", kEhlo, "STARTTLS", "tls", "close"} +
             QStringList{"connect", kEhlo, "STARTTLS", "tls", "close"},
         true},
        {"credentials refused",
         [](ScriptedTransport& t) {
             // PLAIN and LOGIN are both offered, and the transcript shows AUTH PLAIN with its
             // response on the same line.
             t.ehloKeywords = {"AUTH PLAIN LOGIN"};
             // Each refused AUTH closes the connection and logs in again from connect, unlike a
             // refused MAIL, which is asked again on the same connection.
             t.script("AUTH", times(3, "535 5.7.8 Authentication credentials invalid"));
         },
         "SMTP Error: Unable to Login.\r\n535 5.7.8 Authentication credentials invalid",
         QStringList{"connect", kEhlo, auth, "close", "connect", kEhlo, auth, "close", "connect", kEhlo, auth,
                     "close"}},
        {"sender refused with two texts",
         [](ScriptedTransport& t) {
             // Three refusals carry two distinct texts. The error lists "451 4.3.0 Busy" once and
             // then "452 4.3.1 Full", because repeated details are kept only once.
             t.script("MAIL", {"451 4.3.0 Busy", "451 4.3.0 Busy", "452 4.3.1 Full"});
         },
         "SMTP Error: Unable to send MailFrom.\r\n451 4.3.0 Busy\r\n452 4.3.1 Full",
         kGreet + times(3, kEnvelope[0]) + kClose},
        {"sender never answered", [](ScriptedTransport& t) { t.script("MAIL", times(3, kStall)); },
         "SMTP Error: Unable to send MailFrom.\r\n110 - No reply from the server",
         kGreet + QStringList{kEnvelope[0], "close"} + kGreet + QStringList{kEnvelope[0], "close"} + kGreet +
             QStringList{kEnvelope[0], "close"}},
        {"second recipient refused three times",
         [](ScriptedTransport& t) { t.script("RCPT", QStringList{"250 Ok"} + times(3, "550 5.1.1 No such user")); },
         "SMTP Error: Unable to send MailTo.\r\n550 5.1.1 No such user",
         kGreet + kEnvelope + times(2, kEnvelope[2]) + kClose},
        {"DATA refused", [](ScriptedTransport& t) { t.script("DATA", times(3, "554 5.3.0 No")); },
         "SMTP Error: Unable to send Mail data.\r\n554 5.3.0 No", kGreet + kEnvelope + times(3, "DATA") + kClose},
        {"end of data never answered: three connections, the message once on each",
         [](ScriptedTransport& t) { t.script("END", times(3, kStall)); },
         "SMTP Error: Unable to send Mail data.\r\n110 - No reply from the server",
         kGreet + kEnvelope + kData + kClose + kGreet + kEnvelope + kData + kClose + kGreet + kEnvelope + kData +
             kClose},
        {"end of data refused, then unanswered",
         [](ScriptedTransport& t) {
             // One refusal with a text is followed by two stalls. Both details appear, in the
             // order they first occurred, and every attempt at end of data uses its own
             // connection.
             t.script("END", {"552 5.3.4 Too big", kStall, kStall});
         },
         "SMTP Error: Unable to send Mail data.\r\n552 5.3.4 Too big\r\n110 - No reply from the server",
         kGreet + kEnvelope + kData + kClose + kGreet + kEnvelope + kData + kClose + kGreet + kEnvelope + kData +
             kClose},
        {"details gather over steps",
         [](ScriptedTransport& t) {
             // Only the first RCPT reply is a refusal. The first recipient is asked again on the
             // same connection and accepted, which is why kEnvelope[1] appears twice.
             t.script("RCPT", {"451 4.3.0 Try again"});
             // The failure text names the step that ran out of attempts, DATA. Its details still
             // include the earlier RCPT refusal, because details are collected over the whole
             // send.
             t.script("DATA", times(3, "554 5.3.0 No"));
         },
         "SMTP Error: Unable to send Mail data.\r\n451 4.3.0 Try again\r\n554 5.3.0 No",
         kGreet + QStringList{kEnvelope[0], kEnvelope[1], kEnvelope[1], kEnvelope[2]} + times(3, "DATA") + kClose},
    };
    for (const Case& c : cases)
        check(c);
}

// Bad settings end the send before any connection.
TEST(SmtpSteps, SettingsProblemsFailBeforeConnecting)
{
    struct Problem
    {
        QString host, port;
        std::string result;
    };
    // An empty host gives its own text, without "Unable to Login". A port that is not a number, or
    // is above 65535, is reported with the value as given.
    const Problem problems[] = {
        {"", "587", "SMTP Error: Server not informed"},
        {"mail.test", "smtp",
         "SMTP Error: Unable to Login.\r\nInvalid SMTP port \"smtp\": the port must be a number from 1 to 65535"},
        {"mail.test", "70000",
         "SMTP Error: Unable to Login.\r\nInvalid SMTP port \"70000\": the port must be a number from 1 to 65535"},
    };
    for (const Problem& p : problems) {
        SCOPED_TRACE(p.result);
        ScriptedTransport transport;
        SmtpDialogue::Settings s = settings();
        s.host = p.host;
        s.port = p.port;
        EXPECT_EQ(send(transport, s), p.result);
        // Nothing was recorded: validation happens before the first connect.
        EXPECT_TRUE(transport.log.isEmpty());
    }
}

// However many attempts are left, a send ends when its time is up.
TEST(SmtpSteps, TheSendLimitEndsTheCurrentStep)
{
    ScriptedTransport transport;
    // Every greeting stalls, so the send could only end by running out of attempts or by hitting
    // its time limit.
    transport.script("GREETING", times(1000, kStall));
    SmtpDialogue::Settings s = settings();
    s.attempts = 1000;
    s.stepWaitMs = 20;
    // With 20 ms step waits, a 150 ms limit allows only about seven stalled waits, far fewer than
    // the 1000 attempts. The limit is shown in seconds: 150 ms becomes "0.15 s".
    s.sendLimitMs = 150;
    EXPECT_EQ(send(transport, s), "SMTP Error: Unable to Login.\r\n110 - No reply from the server\r\n"
                                  "Envio ao servidor SMTP interrompido: limite de 0.15 s esgotado");
    // Only "fewer than 1000" is asserted, because the exact count depends on timing.
    EXPECT_LT(transport.connects(), 1000);
}

TEST(SmtpSteps, TheTraceHidesCredentialsAndNotesAnUnansweredQuit)
{
    ScriptedTransport transport;
    // With AUTH LOGIN the user name and password go out as separate lines, which the trace
    // replaces with placeholders.
    transport.ehloKeywords = {"AUTH LOGIN"};
    transport.script("QUIT", {kStall});
    QStringList trace;
    EXPECT_EQ(send(transport, settings(), &trace), "(sent)");
    EXPECT_TRUE(trace.contains("C: AUTH LOGIN"));
    EXPECT_TRUE(trace.contains("C: <user name>"));
    EXPECT_TRUE(trace.contains("C: <password>"));
    // The password must not appear anywhere in the trace, not even in its base64 form.
    EXPECT_FALSE(trace.join('\n').contains(QByteArray("TestPass1234").toBase64())) << trace.join('\n').toStdString();
    // The body "Subject: x\r\n\r\nx\r\n.\r\n" is 10 + 2 + 2 + 1 + 2 + 1 + 2 = 20 bytes. The trace
    // gives only its size.
    EXPECT_TRUE(trace.contains("C: <message of 20 bytes>"));
    // An unanswered QUIT still leaves the send "(sent)". The last trace line records the logout
    // failure and says the message had been accepted.
    EXPECT_EQ(trace.last(), "SMTP Error: Unable to Logout. (the message was accepted): 110 - No reply from the server");
}
