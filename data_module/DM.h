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
    TDM(Application& app, const BuiltInValues& builtIn, QString programFolder,
        const MyConnection::Timeouts& timeouts = {});

    // The create handler: settings, central connection, local connection,
    // store configuration, in this order. Both connections take their
    // Admin.ini settings first, so a failing one never leaves the other on
    // built-in values; each failure is shown in the default error dialog and
    // the next step still runs (the store configuration only when the local
    // connection opened). What failed is tried again by the update check.
    void DataModuleCreate();

    // Empty when Admin.ini was read; otherwise says so and where it looked.
    const QString& settingsProblem() const { return m_settingsProblem; }

    TConfigAdmin ConfigAdmin;
    MyConnection MyGerenciamento;
    MyConnection MyLocal;
    StoreConfiguration tbconfiguracao;

private:
    void loadSettings();
    QString takeSettingsNote();

    Application& m_app;
    QString m_programFolder;
    QString m_settingsProblem;
    bool m_settingsNoted = false;
};
