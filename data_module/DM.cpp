// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_module/DM.h"

#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"

TDM::TDM(Application& app, const BuiltInValues& builtIn, QString programFolder)
    : MyGerenciamento(builtIn.centralDbUser, builtIn.centralDbPassword),
      MyLocal(builtIn.localDbUser, builtIn.localDbPassword), tbconfiguracao(MyLocal), m_app(app),
      m_programFolder(std::move(programFolder))
{
}

void TDM::DataModuleCreate()
{
    m_app.guard([this] { runCreateSteps(); });
}

void TDM::runCreateSteps()
{
    LocalServerSettings local;
    ConfigAdmin::load(ConfigAdmin::settingsPath(m_programFolder), ConfigAdmin, local);

    // Host, port and database are set even when empty or 0, so nothing built
    // in ever takes effect.
    MyGerenciamento.close();
    MyGerenciamento.setPort(ConfigAdmin.GerenciaPorta);
    MyGerenciamento.setHost(ConfigAdmin.GerenciaServidor);
    MyGerenciamento.setDatabase(ConfigAdmin.GerenciaBanco);
    MyGerenciamento.open();

    MyLocal.close();
    MyLocal.setPort(local.Porta);
    MyLocal.setHost(local.Servidor);
    MyLocal.setDatabase(local.Banco);
    MyLocal.open();

    tbconfiguracao.open();
}
