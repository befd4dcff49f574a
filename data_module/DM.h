// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data_module/ConfigAdmin.h"
#include "data_module/StoreConfiguration.h"
#include "platform/db/MyConnection.h"

#include <QString>

class Application;
struct BuiltInValues;

// The data module: the single holder of database access for the life of the
// process. It owns the central and the local connection and the store
// configuration, and holds the settings read from Admin.ini.
class TDM
{
public:
    TDM(Application& app, const BuiltInValues& builtIn, QString programFolder);

    // The create handler: settings, central connection, local connection,
    // store configuration, in this order. An error ends it at that step and
    // is shown in the default error dialog; the module exists in whatever
    // state it reached.
    void DataModuleCreate();

    TConfigAdmin ConfigAdmin;
    MyConnection MyGerenciamento;
    MyConnection MyLocal;
    StoreConfiguration tbconfiguracao;

private:
    void runCreateSteps();

    Application& m_app;
    QString m_programFolder;
};
