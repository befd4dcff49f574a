// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mail/MailSender.h"
#include "platform/mail/SmtpError.h"
#include "tests/support/SmtpTestServer.h"

#include <gtest/gtest.h>

namespace {

// These tests run TMailSender end to end against a local SmtpTestServer that really speaks TLS.
// They check whether the message arrived encrypted and which commands the server saw.
class SmtpTls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server needs a certificate made by the openssl command. Without one, each test is
        // skipped rather than failed.
        if (SmtpTestServer::testCertificate().certFile.isEmpty())
            GTEST_SKIP() << "the openssl command could not make a test certificate";
    }

    // implicitTls makes the server speak TLS from its first byte. offerStartTls makes it advertise
    // STARTTLS on a plain connection. The user and password match the ones send() logs in with.
    static SmtpTestServer::Options options(bool implicitTls, bool offerStartTls)
    {
        SmtpTestServer::Options o;
        o.implicitTls = implicitTls;
        o.offerStartTls = offerStartTls;
        o.authMechanisms = {"LOGIN", "PLAIN"};
        o.user = "ibpt=qor.test";
        o.password = "TestPass1234";
        return o;
    }

    // Sends one message through the full mail sender. ssl and tls map to SetSSL and SetTLS. The
    // wait defaults to 5000 ms, and only the stall test shortens it. The outcome is reduced to
    // "(sent)" or the ESmtpError message.
    static std::string send(quint16 port, bool ssl, bool tls, int waitMs = 5000)
    {
        TMailSender sender;
        sender.Host = "127.0.0.1";
        sender.Port = QString::number(port);
        sender.From = "ibpt@qor.test";
        sender.Username = "ibpt=qor.test";
        sender.Password = "TestPass1234";
        sender.SetSSL = ssl;
        sender.SetTLS = tls;
        sender.Subject = "TABELA IBPT ATUALIZADA";
        sender.Body = {"x"};
        sender.AddAddress("gerencia@qor.test", "EMPRESA");
        sender.setTimeoutMs(waitMs);
        try {
            sender.Send();
            return "(sent)";
        } catch (const ESmtpError& e) {
            return e.message().toStdString();
        }
    }
};

} // namespace

TEST_F(SmtpTls, StartTlsIsUsedWhenOfferedAndSkippedWhenNot)
{
    struct Case
    {
        const char* name;
        bool offered;
        bool encrypted;
    };
    for (const Case& c : {Case{"offered", true, true}, Case{"not offered", false, false}}) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(options(false, c.offered));
        // The TLS switch is on in both rows. Whether STARTTLS is used depends only on whether the
        // server offers it.
        EXPECT_EQ(send(server.port(), false, true), "(sent)");
        ASSERT_EQ(server.messages().size(), 1);
        EXPECT_EQ(server.messages()[0].encrypted, c.encrypted);
        EXPECT_EQ(server.messages()[0].authUser, "ibpt=qor.test");
        // The server's command list shows STARTTLS only in the row where it was offered.
        EXPECT_EQ(server.commands().contains("STARTTLS"), c.offered);
    }
}

// The server offers STARTTLS but the switch is off, so the message goes in plain text.
TEST_F(SmtpTls, StartTlsIsNotUsedWithoutTheTlsSwitch)
{
    SmtpTestServer server(options(false, true));
    EXPECT_EQ(send(server.port(), false, false), "(sent)");
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_FALSE(server.messages()[0].encrypted);
}

// SSL means TLS from the first byte. The TLS switch changes nothing, and STARTTLS is never sent.
TEST_F(SmtpTls, SslIsTlsFromTheFirstByteAlsoWithTlsOn)
{
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls);
        SmtpTestServer server(options(true, true));
        EXPECT_EQ(send(server.port(), true, tls), "(sent)");
        ASSERT_EQ(server.messages().size(), 1);
        EXPECT_TRUE(server.messages()[0].encrypted);
        EXPECT_FALSE(server.commands().contains("STARTTLS"));
    }
}

TEST_F(SmtpTls, RefusedStartTlsFailsTheLogin)
{
    SmtpTestServer server(options(false, true));
    // One refusal is scripted for each of the three log-in attempts.
    server.script("STARTTLS",
                  {"454 4.7.0 TLS not available", "454 4.7.0 TLS not available", "454 4.7.0 TLS not available"});
    EXPECT_EQ(send(server.port(), false, true), "SMTP Error: Unable to Login.\r\n454 4.7.0 TLS not available");
    // Each refused STARTTLS gives up its connection, so three refusals use three connections.
    EXPECT_EQ(server.connections(), 3);
}

TEST_F(SmtpTls, SslAgainstAPlainServerFailsTheHandshake)
{
    SmtpTestServer server(options(false, false));
    const std::string message = send(server.port(), true, false);
    // Only the fixed prefix is checked. The detail after it comes from the failed handshake.
    EXPECT_TRUE(message.starts_with("SMTP Error: Unable to Login.\r\n")) << message;
    EXPECT_EQ(server.messages().size(), 0);
}

// A server that accepts STARTTLS and then never shakes hands: each log-in
// attempt waits once and gives its connection up.
TEST_F(SmtpTls, AStallAfterStartTlsCostsOneWaitPerAttempt)
{
    struct Case
    {
        int stalls;
        std::string result;
        int connections;
    };
    // One stall costs one extra connection and the send succeeds. Three stalls use up the
    // attempts, and no message arrives.
    const Case cases[] = {
        {1, "(sent)", 2},
        {3, "SMTP Error: Unable to Login.\r\n110 - Network operation timed out", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stalls);
        SmtpTestServer server(options(false, true));
        // The server stalls the handshake for 10 s on its first c.stalls connections, far longer
        // than the 300 ms wait passed to send.
        server.stall("TLS", 10000, c.stalls);
        EXPECT_EQ(send(server.port(), false, true, 300), c.result);
        EXPECT_EQ(server.connections(), c.connections);
        EXPECT_EQ(server.messages().size(), c.result == "(sent)" ? 1 : 0);
    }
}
