// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_module/ConfigAdmin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both results of one ConfigAdmin::load call: the settings object and the local server settings.
struct Loaded
{
    TConfigAdmin config;
    LocalServerSettings local;
};

// Writes content into the settings file of a fresh temporary folder and loads it; the folder is
// removed only when the function returns, after load has read the file.
Loaded loadFrom(const QByteArray& content)
{
    QTemporaryDir dir;
    // In an empty folder settingsPath gives the default name Admin.ini, as the case test below
    // shows.
    QFile f(ConfigAdmin::settingsPath(dir.path()));
    f.open(QIODevice::WriteOnly);
    f.write(content);
    f.close();
    Loaded l;
    ConfigAdmin::load(ConfigAdmin::settingsPath(dir.path()), l.config, l.local);
    return l;
}

} // namespace

TEST(ConfigAdmin, DefaultsWhenTheFileIsMissing)
{
    QTemporaryDir dir;
    // No file is written, so every field comes out at its default.
    Loaded l;
    ConfigAdmin::load(ConfigAdmin::settingsPath(dir.path()), l.config, l.local);
    EXPECT_EQ(l.config.PortaSmtp, QStringLiteral("587"));
    EXPECT_EQ(l.config.TempoConexao, QStringLiteral("150"));
    EXPECT_FALSE(l.config.Ssl);
    EXPECT_FALSE(l.config.Tls);
    EXPECT_EQ(l.config.GerenciaPorta, 0);
    EXPECT_TRUE(l.config.GerenciaServidor.isEmpty());
    EXPECT_TRUE(l.config.Email1.isEmpty());
    EXPECT_EQ(l.local.Porta, 0);
    EXPECT_TRUE(l.local.Servidor.isEmpty());
    EXPECT_TRUE(l.local.Banco.isEmpty());
}

TEST(ConfigAdmin, SwitchesAreTrueOnlyForTheTextOne)
{
    struct Case
    {
        const char* line;
        bool expected;
    };
    // A switch is on only when its value is "1" after leading and trailing blanks are trimmed;
    // "true", "01", "2" and an empty value leave it off, as does a line without the key.
    const Case cases[] = {{"SSL=1", true},    {"SSL=0", false},  {"SSL=true", false}, {"SSL=True", false},
                          {"SSL=yes", false}, {"SSL=01", false}, {"SSL=2", false},    {"SSL=", false},
                          {"", false},        {"SSL= 1 ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QByteArray line(c.line);
        QByteArray tls = line;
        // The same cases are run for TLS by renaming the key in each line.
        tls.replace("SSL", "TLS");
        EXPECT_EQ(loadFrom("[GERAL]\n" + line + "\n").config.Ssl, c.expected);
        EXPECT_EQ(loadFrom("[GERAL]\n" + tls + "\n").config.Tls, c.expected);
    }
}

TEST(ConfigAdmin, ReadsEveryKeyIntoItsField)
{
    // Section and key names match in any case ([geral], EMAIL2, email1). GERENCIA's PORTA accepts
    // the 0x hex form and gives 3306, while LOCAL's PORTA "abc" does not parse and stays 0. The
    // SMTP port and the timeout stay text.
    const Loaded l = loadFrom("[PROGRAMACAO]\nhoraprog=08:00\nhoraprog03=23:00\n"
                              "[geral]\nemail1=a@x\nEMAIL2=b@x\nEMAIL3=c@x\ncontato1=Ana\nCONTATO2=Bia\nCONTATO3=Cid\n"
                              "PORTA=465\nTEMPOCONEXAO=30\n"
                              "[GERENCIA]\nPORTA=0x0CEA\nSERVIDOR=central\nBANCO=gerencia\n"
                              "[LOCAL]\nPORTA=abc\nSERVIDOR=loja\nBANCO=dados\n");
    EXPECT_EQ(l.config.HoraProg, QStringLiteral("08:00"));
    EXPECT_EQ(l.config.HoraProg03, QStringLiteral("23:00"));
    EXPECT_EQ(l.config.Email1, QStringLiteral("a@x"));
    EXPECT_EQ(l.config.Email3, QStringLiteral("c@x"));
    EXPECT_EQ(l.config.Contato2, QStringLiteral("Bia"));
    EXPECT_EQ(l.config.PortaSmtp, QStringLiteral("465"));
    EXPECT_EQ(l.config.TempoConexao, QStringLiteral("30"));
    EXPECT_EQ(l.config.GerenciaPorta, 3306);
    EXPECT_EQ(l.config.GerenciaServidor, QStringLiteral("central"));
    EXPECT_EQ(l.config.GerenciaBanco, QStringLiteral("gerencia"));
    EXPECT_EQ(l.local.Porta, 0);
    EXPECT_EQ(l.local.Servidor, QStringLiteral("loja"));
    EXPECT_EQ(l.local.Banco, QStringLiteral("dados"));
}

// A store's folder copied from Windows keeps whatever case the file had there.
TEST(ConfigAdmin, TheSettingsFileIsFoundWhateverTheCaseOfItsName)
{
    struct Case
    {
        QStringList present;
        QString found;
    };
    // With no file the default Admin.ini is returned; with one file its own spelling is returned;
    // in these cases Admin.ini is preferred to ADMIN.INI and ADMIN.INI to admin.ini, while names
    // that only contain Admin.ini are not counted.
    const Case cases[] = {
        {{}, QStringLiteral("Admin.ini")},
        {{QStringLiteral("ADMIN.INI")}, QStringLiteral("ADMIN.INI")},
        {{QStringLiteral("admin.ini")}, QStringLiteral("admin.ini")},
        {{QStringLiteral("admin.ini"), QStringLiteral("Admin.ini"), QStringLiteral("ADMIN.INI")},
         QStringLiteral("Admin.ini")},
        {{QStringLiteral("admin.ini"), QStringLiteral("ADMIN.INI")}, QStringLiteral("ADMIN.INI")},
        {{QStringLiteral("Admin.ini.bak"), QStringLiteral("xAdmin.ini")}, QStringLiteral("Admin.ini")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present.join(u' ').toStdString());
        QTemporaryDir dir;
        for (const QString& name : c.present) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Each file names itself in SERVIDOR, so the loaded value shows which file load
            // actually read.
            f.write("[GERENCIA]\nSERVIDOR=" + name.toUtf8() + "\n");
        }
        EXPECT_EQ(ConfigAdmin::settingsPath(dir.path()), dir.path() + u'/' + c.found);
        // The default-name case has no file on disk to load.
        if (!c.present.contains(c.found))
            continue;
        Loaded l;
        ConfigAdmin::load(ConfigAdmin::settingsPath(dir.path()), l.config, l.local);
        EXPECT_EQ(l.config.GerenciaServidor, c.found);
    }
}

// A folder of that name is no settings file.
TEST(ConfigAdmin, AFolderNamedLikeTheSettingsFileIsNotRead)
{
    QTemporaryDir dir;
    // A directory with a matching name is passed over, and settingsPath falls back to the default
    // name.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ADMIN.INI")));
    EXPECT_EQ(ConfigAdmin::settingsPath(dir.path()), dir.path() + QStringLiteral("/Admin.ini"));
}
