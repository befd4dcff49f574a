// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/BuiltInValues.h"
#include "tests/support/TestPaths.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

// The test build's values (CMakePresets.json, preset "test").
TEST(BuiltInValues, UnscrambleToTheConfiguredValues)
{
    const BuiltInValues v = BuiltInValues::compiled();
    EXPECT_EQ(v.centralDbUser, QStringLiteral("ruroduzavadizev"));
    EXPECT_EQ(v.localDbUser, QStringLiteral("root"));
    EXPECT_EQ(v.centralDbPassword, QStringLiteral("central-test-pw"));
    EXPECT_EQ(v.localDbPassword, QStringLiteral("local-test-pw"));
    EXPECT_EQ(v.smtpPassword, QStringLiteral("TestPass1234"));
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
        EXPECT_FALSE(binary.contains(secret.toUtf8()));
    }
}
