// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_module/DM.h"

#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"

TDM::TDM(Application& app, const BuiltInValues& builtIn, QString programFolder, const MyConnection::Timeouts& timeouts)
    : MyGerenciamento(builtIn.centralDbUser, builtIn.centralDbPassword),
      MyLocal(builtIn.localDbUser, builtIn.localDbPassword), tbconfiguracao(MyLocal), m_app(app),
      m_programFolder(std::move(programFolder))
{
    const auto log = [&app](const QString& line) { app.log(line); };
    MyGerenciamento.setLabel(QStringLiteral("gerência"));
    MyLocal.setLabel(QStringLiteral("local"));
    for (MyConnection* c : {&MyGerenciamento, &MyLocal}) {
        c->setTimeouts(timeouts);
        c->setLog(log);
        c->setNoteSource([this] { return takeSettingsNote(); });
    }
}

void TDM::DataModuleCreate()
{
    m_app.guard([this] { loadSettings(); });
    m_app.guard([this] { MyGerenciamento.open(); });
    if (m_app.guard([this] { MyLocal.open(); }))
        m_app.guard([this] { tbconfiguracao.open(); });
}

void TDM::loadSettings()
{
    const QString path = ConfigAdmin::settingsPath(m_programFolder);
    m_settingsProblem = ConfigAdmin::fileProblem(path);
    if (!m_settingsProblem.isEmpty())
        m_app.log(m_settingsProblem);
    LocalServerSettings local;
    ConfigAdmin::load(path, ConfigAdmin, local);

    // Host, port and database are set even when empty or 0, so nothing built
    // in ever takes effect.
    MyGerenciamento.close();
    MyGerenciamento.setPort(ConfigAdmin.GerenciaPorta);
    MyGerenciamento.setHost(ConfigAdmin.GerenciaServidor);
    MyGerenciamento.setDatabase(ConfigAdmin.GerenciaBanco);

    MyLocal.close();
    MyLocal.setPort(local.Porta);
    MyLocal.setHost(local.Servidor);
    MyLocal.setDatabase(local.Banco);
}

// A missing Admin.ini explains every connection error that follows; the
// first error says so, the later ones need not repeat it.
QString TDM::takeSettingsNote()
{
    if (m_settingsNoted)
        return QString();
    m_settingsNoted = true;
    return m_settingsProblem;
}
