// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeIni(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("Admin.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

TEST(ProfileFile, ReadsWithTheSystemsProfileSemantics)
{
    QTemporaryDir dir;
    const QString path = writeIni(dir, "; comment line\r\n"
                                       "[geral]\r\n"
                                       "  email1 =  loja@example.com  \r\n"
                                       "CONTATO1=\"Jos\xE9 da Silva\"\r\n"
                                       "CONTATO2='single'\r\n"
                                       "CONTATO3=\"unbalanced'\r\n"
                                       "PORTA=465 ; not a comment\r\n"
                                       "EMAIL2=first\r\n"
                                       "email2=second\r\n"
                                       "EMPTY=\r\n"
                                       "[GERAL]\r\n"
                                       "EMAIL3=from a second section\r\n"
                                       "[ Gerencia ]\n"
                                       "servidor=central.example\n");
    const ProfileFile ini(path);
    struct Case
    {
        const char* section;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"GERAL", "EMAIL1", QStringLiteral("loja@example.com")},
        {"Geral", "Contato1", QStringLiteral("José da Silva")},
        {"GERAL", "CONTATO2", QStringLiteral("single")},
        {"GERAL", "CONTATO3", QStringLiteral("\"unbalanced'")},
        {"GERAL", "PORTA", QStringLiteral("465 ; not a comment")},
        {"GERAL", "EMAIL2", QStringLiteral("first")},
        {"GERAL", "EMPTY", QString()},
        {"GERAL", "EMAIL3", QStringLiteral("<default>")},
        {"GERENCIA", "SERVIDOR", QStringLiteral("central.example")},
        {"LOCAL", "SERVIDOR", QStringLiteral("<default>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(
            ini.readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("<default>")),
            c.expected);
    }
}

TEST(ProfileFile, CutsLongValuesAndToleratesAMissingFile)
{
    QTemporaryDir dir;
    const QString path = writeIni(dir, "[A]\nk=" + QByteArray(3000, 'x') + "\n");
    EXPECT_EQ(ProfileFile(path).readString(QStringLiteral("A"), QStringLiteral("k")).size(), 2047);
    EXPECT_EQ(ProfileFile(dir.filePath(QStringLiteral("none.ini")))
                  .readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(ProfileFile, IntegersAreDecimalOrHexadecimal)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"3306", 3306},
        {"0x0CEA", 3306},
        {"0X0cea", 3306},
        {"$CEA", 3306},
        {"-12", -12},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"12abc", 0},
        {"0x", 0},
        {"3.5", 0},
        {"99999999999", 0},
        {"2147483647", 2147483647},
        {"$FFFFFFFF", -1},
        {" 42 ", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProfileFile::toInteger(QString::fromLatin1(c.text), 0), c.expected);
    }
}
