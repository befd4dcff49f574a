// SPDX-License-Identifier: GPL-3.0-or-later
// The report mail against a real SMTP server nobody here wrote: aiosmtpd, with
// AUTH over plain, STARTTLS and implicit TLS, and the delivered message read
// back with Python's email package.
#include "report/UpdateReport.h"

#include "platform/mail/MailSender.h"
#include "platform/mail/SmtpError.h"
#include "tests/report/ReportMailFixture.h"
#include "tests/support/SmtpTestServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace ReportMailFixture;

namespace {

// This is a fixed interpreter path. SetUp skips every test when it is missing.
const QString kPython = "/usr/bin/python3";

QString script(const char* name)
{
    return QStringLiteral(IBPT_REPORT_TEST_DIR) + u'/' + QString::fromLatin1(name);
}

// One aiosmtpd process for the life of a test.
class Aiosmtpd
{
public:
    // The capture script gets the mode, the output folder, the login user, the password and the
    // shared test certificate. It announces itself on stdout, and m_port stays 0 when the process
    // does not start, prints NOAIOSMTPD, stops, or sends no line for 20 s.
    Aiosmtpd(const QString& mode, const QString& outDir, const QString& password)
    {
        const SmtpTestServer::Certificate& cert = SmtpTestServer::testCertificate();
        m_process.start(kPython, {QStringLiteral(IBPT_SOURCE_DIR) + "/scripts/smtp-capture-server", mode, outDir,
                                  "ibpt=qor.test", password, "--cert", cert.certFile, "--key", cert.keyFile});
        if (!m_process.waitForStarted(10000))
            return;
        // canReadLine keeps the loop going over lines already buffered when waitForReadyRead
        // returns false because no new data came.
        while (m_process.waitForReadyRead(20000) || m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("READY ")) {
                // mid(6) skips "READY ", so "READY 40123" gives 40123. toUShort gives 0 for
                // anything that is not a number, and the tests treat a zero port as failure.
                m_port = line.mid(6).toUShort();
                return;
            }
            if (line == "NOAIOSMTPD" || m_process.state() != QProcess::Running)
                return;
        }
    }

    // The server is asked to terminate first and is killed only if it is still running after 10 s.
    ~Aiosmtpd()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    quint16 port() const { return m_port; }
    // Returns the standard error gathered so far. The tests use it as an assertion message when
    // the server fails.
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

QJsonObject readJson(const QByteArray& bytes)
{
    // Invalid JSON gives a null document, whose object() is empty. The field checks then fail
    // instead of crashing.
    return QJsonDocument::fromJson(bytes).object();
}

QJsonObject parseMessage(const QString& emlFile)
{
    QProcess parser;
    parser.start(kPython, {script("parse_message.py"), emlFile});
    parser.waitForFinished(30000);
    // A nonzero exit fails the test but still returns whatever JSON the parser printed.
    EXPECT_EQ(parser.exitCode(), 0) << parser.readAllStandardError().toStdString();
    return readJson(parser.readAllStandardOutput());
}

std::vector<std::string> strings(const QJsonArray& array)
{
    std::vector<std::string> out;
    for (const QJsonValue& v : array)
        out.push_back(v.toString().toStdString());
    return out;
}

class AiosmtpdInterop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each missing tool skips the test rather than failing it, because these tests need a
        // system Python with aiosmtpd and an openssl-made certificate.
        if (!QFile::exists(kPython))
            GTEST_SKIP() << "/usr/bin/python3 is not installed";
        if (QProcess::execute(kPython, {"-c", "import aiosmtpd"}) != 0)
            GTEST_SKIP() << "python3-aiosmtpd is not installed";
        if (SmtpTestServer::testCertificate().certFile.isEmpty())
            GTEST_SKIP() << "the openssl command could not make a test certificate";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Email1 holds two addresses split by ';' and Email3 one more, so the envelope and To checks
    // cover both fields. Returning either "(sent)" or the ESmtpError message lets each test
    // compare a single string.
    std::string send(quint16 port, bool ssl, bool tls)
    {
        ReportMailSettings s;
        s.PortaSmtp = QString::number(port);
        s.Ssl = ssl;
        s.Tls = tls;
        s.Email1 = "ana@loja.test;beto@loja.test";
        s.Email3 = "caio@loja.test";
        s.Contato3 = "Caio Araújo";
        TMailSender sender;
        sender.setTimeoutMs(10000);
        try {
            SendUpdateReport(sender, s, builtIn(), values(), now());
            return "(sent)";
        } catch (const ESmtpError& e) {
            return e.message().toStdString();
        }
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AiosmtpdInterop, DeliversTheReportThatPythonReadsBack)
{
    struct Case
    {
        const char* mode;
        bool ssl, tls, encrypted;
    };
    // Each case pairs a server mode with the client's Ssl and Tls switches. encrypted is what the
    // server must record, so Ssl together with Tls is still expected to arrive over implicit TLS.
    const Case cases[] = {
        {"plain", false, false, false},
        {"starttls", false, true, true},
        {"ssl", true, false, true},
        {"ssl", true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.tls ? " +tls" : ""));
        // Each case writes into its own numbered folder, 1 to 4. That way message1.json and
        // message1.eml always belong to the current case.
        const QString out = m_dir.filePath(QString::number(++n));
        QDir().mkpath(out);
        // The server lives inside the loop body, so it is stopped at the end of each case before
        // the next one starts.
        Aiosmtpd server(c.mode, out, "TestPass1234");
        ASSERT_NE(server.port(), 0) << server.errors().toStdString();
        EXPECT_EQ(send(server.port(), c.ssl, c.tls), "(sent)");

        QFile envelopeFile(out + "/message1.json");
        ASSERT_TRUE(envelopeFile.open(QIODevice::ReadOnly)) << server.errors().toStdString();
        const QJsonObject envelope = readJson(envelopeFile.readAll());
        EXPECT_EQ(envelope["mail_from"].toString().toStdString(), "ibpt@qor.test");
        // The report address from the built-in values comes first, then Email1's two addresses in
        // order, then Email3.
        EXPECT_EQ(strings(envelope["rcpt_tos"].toArray()),
                  (std::vector<std::string>{"gerencia@qor.test", "ana@loja.test", "beto@loja.test", "caio@loja.test"}));
        EXPECT_EQ(envelope["tls"].toBool(), c.encrypted);

        const QJsonObject m = parseMessage(out + "/message1.eml");
        EXPECT_EQ(m["subject"].toString().toStdString(), "TABELA IBPT ATUALIZADA");
        // The display name is "Loja : " followed by the fixture's store name. Python decodes it
        // back from the encoded header.
        EXPECT_EQ(m["from_name"].toString().toStdString(), "Loja : Mercado São João");
        EXPECT_EQ(m["from_address"].toString().toStdString(), "ibpt@qor.test");
        EXPECT_EQ(strings(m["to"].toArray()),
                  (std::vector<std::string>{"gerencia@qor.test", "ana@loja.test", "beto@loja.test", "caio@loja.test"}));
        EXPECT_EQ(strings(m["priority"].toArray()), (std::vector<std::string>{"urgent", "1", "High"}));
        EXPECT_EQ(m["content_type"].toString().toStdString(), "multipart/mixed");
        EXPECT_EQ(strings(m["defects"].toArray()), std::vector<std::string>{});
        const QJsonArray parts = m["parts"].toArray();
        ASSERT_EQ(parts.size(), 1);
        const QJsonObject part = parts[0].toObject();
        EXPECT_EQ(part["content_type"].toString().toStdString(), "text/html");
        EXPECT_EQ(part["charset"].toString().toStdString(), "utf-8");
        EXPECT_EQ(part["transfer_encoding"].toString().toStdString(), "base64");
        EXPECT_EQ(part["disposition"].toString().toStdString(), "inline");
        EXPECT_EQ(part["description"].toString().toStdString(), "HTML text");
        const QString html = m["html"].toString();
        EXPECT_EQ(html.toUtf8().toStdString(), bodyText().toStdString());
        // Splitting the decoded HTML at CR LF gives one item per body line plus an empty item
        // after the final CR LF.
        QStringList lines = html.split("\r\n");
        ASSERT_EQ(lines.takeLast(), ""); // the text ends with the 74th line's CR LF
        EXPECT_EQ(toStd(lines), toStd(reportBodyLines(values(), now())));
    }
}

TEST_F(AiosmtpdInterop, AWrongPasswordFailsTheLogin)
{
    // The server expects a password other than the built-in TestPass1234 the client sends. The
    // AUTH reply 535 is appended to the sender's fixed login-failure text.
    Aiosmtpd server("starttls", m_dir.path(), "AnotherPass1");
    ASSERT_NE(server.port(), 0) << server.errors().toStdString();
    EXPECT_EQ(send(server.port(), false, true),
              "SMTP Error: Unable to Login.\r\n535 5.7.8 Authentication credentials invalid");
}

TEST_F(AiosmtpdInterop, RequiredStartTlsWithoutTheTlsSwitchIsRefused)
{
    Aiosmtpd server("starttls", m_dir.path(), "TestPass1234");
    ASSERT_NE(server.port(), 0) << server.errors().toStdString();
    // With both switches off the client never starts TLS. The starttls-mode server refuses MAIL
    // FROM with 530, and the sender reports that as the MailFrom step.
    const std::string message = send(server.port(), false, false);
    EXPECT_TRUE(message.starts_with("SMTP Error: Unable to send MailFrom.\r\n530")) << message;
}
