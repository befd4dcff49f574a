// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/BuiltInValues.h"
#include "tests/support/TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The test build's values (CMakePresets.json, preset "test").
TEST(BuiltInValues, UnscrambleToTheConfiguredValues)
{
    // The expected values are those of the test build's preset, so this test holds only in that
    // build.
    const BuiltInValues v = BuiltInValues::compiled();
    EXPECT_EQ(v.centralDbUser, QStringLiteral("ruroduzavadizev"));
    EXPECT_EQ(v.localDbUser, QStringLiteral("root"));
    EXPECT_EQ(v.centralDbPassword, QStringLiteral("central-test-pw"));
    EXPECT_EQ(v.localDbPassword, QStringLiteral("local-test-pw"));
    EXPECT_EQ(v.smtpPassword, QStringLiteral("TestPass1234"));
    // The length is checked on its own, so stray trailing characters would show as a length
    // mismatch.
    EXPECT_EQ(v.smtpPassword.size(), 12);
    EXPECT_EQ(v.downloadUrl, QStringLiteral("http://127.0.0.1:18080/ibpt/TabelaIBPTaxRJ.csv"));
}

TEST(BuiltInValues, PasswordsNeverStandInTheBinaryAsPlainText)
{
    const BuiltInValues v = BuiltInValues::compiled();
    // The library that holds them; this test binary itself spells them out above.
    QFile library(TestPaths::binaryDir() + QStringLiteral("/platform/core/libplatform_core.a"));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    const QByteArray binary = library.readAll();
    for (const QString& secret : {v.centralDbPassword, v.localDbPassword, v.smtpPassword}) {
        SCOPED_TRACE(secret.toStdString());
        // The password's UTF-8 bytes must not appear anywhere in the archive; only that exact byte
        // form is searched for.
        EXPECT_FALSE(binary.contains(secret.toUtf8()));
    }
}

// A production build never falls back on values built into the sources: the
// release preset refuses to configure and names what is missing.
TEST(BuiltInValues, TheReleasePresetRefusesToConfigureWithoutEveryPasswordAndAddress)
{
    struct Case
    {
        const char* name;
        QStringList given;
        QString missing;
    };
    // Every required value but one, so the second case expects only the SMTP password to be
    // reported.
    const QStringList allButSmtpPassword = {QStringLiteral("-DIBPT_CENTRAL_DB_PASSWORD=a"),
                                            QStringLiteral("-DIBPT_LOCAL_DB_PASSWORD=b"),
                                            QStringLiteral("-DIBPT_DOWNLOAD_URL=http://x.test/ibpt/TabelaIBPTaxRJ.csv"),
                                            QStringLiteral("-DIBPT_SMTP_HOST=smtp.x.test"),
                                            QStringLiteral("-DIBPT_MAIL_FROM=ibpt@x.test"),
                                            QStringLiteral("-DIBPT_MAIL_REPORT_TO=gerencia@x.test")};
    // The missing names are expected in this exact order, joined by ", ".
    const Case cases[] = {
        {"nothing given",
         {},
         QStringLiteral("IBPT_CENTRAL_DB_PASSWORD, IBPT_LOCAL_DB_PASSWORD, IBPT_DOWNLOAD_URL, IBPT_SMTP_HOST, "
                        "IBPT_MAIL_FROM, IBPT_MAIL_REPORT_TO, IBPT_SMTP_PASSWORD")},
        {"all but the SMTP password", allButSmtpPassword, QStringLiteral("IBPT_SMTP_PASSWORD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary build folder for each case keeps an earlier configure's cache from
        // supplying values.
        QTemporaryDir build;
        QProcess cmake;
        cmake.setWorkingDirectory(TestPaths::sourceDir());
        // The release preset runs from the source folder, and -B sends its build folder to the
        // temporary one.
        cmake.start(QStringLiteral("cmake"), QStringList{QStringLiteral("--preset"), QStringLiteral("release"),
                                                         QStringLiteral("-B"), build.path()} +
                                                 c.given);
        // Configuring may take up to two minutes.
        ASSERT_TRUE(cmake.waitForFinished(120000));
        // simplified collapses line breaks and runs of spaces, so a message CMake wraps over
        // several lines still matches as one line.
        const QString errors = QString::fromUtf8(cmake.readAllStandardError()).simplified();
        // A non-zero exit code is what shows the configure was refused.
        EXPECT_NE(cmake.exitCode(), 0);
        EXPECT_TRUE(errors.contains(QStringLiteral("faltam: ") + c.missing + QStringLiteral(" (-D<nome>=<valor>)")))
            << errors.toStdString();
    }
}
