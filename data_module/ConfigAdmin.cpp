// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_module/ConfigAdmin.h"

#include "platform/core/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ConfigAdmin {

QString settingsPath(const QString& programFolder)
{
    // A missing slash is added, so "/opt/app" and "/opt/app/" both give "/opt/app/Admin.ini".
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString name = QStringLiteral("Admin.ini");
    // The exact name is tried first, so it wins over any variant that differs only in case.
    if (QFileInfo(folder + name).isFile())
        return folder + name;
    // A store's folder copied from Windows may hold ADMIN.INI or admin.ini, which
    // Windows finds under this name; here the first of them in name order does.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return folder + file;
    }
    // With no match, the exact name is still returned, so fileProblem reports the path under that
    // name.
    return folder + name;
}

QString fileProblem(const QString& path)
{
    QFile file(path);
    // Existence is checked before opening so the message tells a missing file from an unreadable
    // one.
    if (!file.exists())
        return QStringLiteral("Admin.ini não encontrado: %1.").arg(path);
    // Only a test: the file closes when QFile goes out of scope, and load reads it again through
    // ProfileFile.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Admin.ini não pôde ser lido: %1 (%2).").arg(path, file.errorString());
    return QString();
}

bool toSwitch(const QString& text)
{
    // " 1", "01" and "true" all give false.
    return text == QStringLiteral("1");
}

void load(const QString& path, TConfigAdmin& config, LocalServerSettings& local)
{
    const ProfileFile ini(path);
    const QString programacao = QStringLiteral("PROGRAMACAO");
    const QString geral = QStringLiteral("GERAL");
    const QString gerencia = QStringLiteral("GERENCIA");
    const QString localSection = QStringLiteral("LOCAL");

    config.HoraProg = ini.readString(programacao, QStringLiteral("horaprog"));
    config.HoraProg01 = ini.readString(programacao, QStringLiteral("horaprog01"));
    config.HoraProg02 = ini.readString(programacao, QStringLiteral("horaprog02"));
    config.HoraProg03 = ini.readString(programacao, QStringLiteral("horaprog03"));
    config.Email1 = ini.readString(geral, QStringLiteral("EMAIL1"));
    config.Email2 = ini.readString(geral, QStringLiteral("EMAIL2"));
    config.Email3 = ini.readString(geral, QStringLiteral("EMAIL3"));
    config.Contato1 = ini.readString(geral, QStringLiteral("CONTATO1"));
    config.Contato2 = ini.readString(geral, QStringLiteral("CONTATO2"));
    config.Contato3 = ini.readString(geral, QStringLiteral("CONTATO3"));
    // SMTP port, SSL, TLS and connection time have their own defaults; the other text keys fall
    // back to whatever ProfileFile returns when no default is given.
    config.PortaSmtp = ini.readString(geral, QStringLiteral("PORTA"), QStringLiteral("587"));
    config.Ssl = toSwitch(ini.readString(geral, QStringLiteral("SSL"), QStringLiteral("0")));
    config.Tls = toSwitch(ini.readString(geral, QStringLiteral("TLS"), QStringLiteral("0")));
    config.TempoConexao = ini.readString(geral, QStringLiteral("TEMPOCONEXAO"), QStringLiteral("150"));
    // PORTA appears in three sections: the SMTP port in GERAL as text, and the GERENCIA and LOCAL
    // ports as integers defaulting to 0.
    config.GerenciaPorta = ini.readInteger(gerencia, QStringLiteral("PORTA"), 0);
    config.GerenciaServidor = ini.readString(gerencia, QStringLiteral("SERVIDOR"));
    config.GerenciaBanco = ini.readString(gerencia, QStringLiteral("BANCO"));
    local.Porta = ini.readInteger(localSection, QStringLiteral("PORTA"), 0);
    local.Servidor = ini.readString(localSection, QStringLiteral("SERVIDOR"));
    local.Banco = ini.readString(localSection, QStringLiteral("BANCO"));
}

} // namespace ConfigAdmin
