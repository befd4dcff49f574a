// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImportSession.h"
#include "data_module/DM.h"
#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"
#include "platform/core/RunLog.h"
#include "platform/shell/AppInstances.h"
#include "platform/shell/QtDialogPresenter.h"
#include "platform/shell/TaskbarEntry.h"
#include "platform/shell/TrayIconEx.h"
#include "update_check/FrmSairBackup.h"
#include "update_check/UpdateCheck.h"

#include <QApplication>

// The start sequence: application and title, data module, hidden main window,
// message loop until the update check asks to terminate.
int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // Windows come and go (the import window closes before the program ends);
    // only the update check's termination request ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString programFolder = QCoreApplication::applicationDirPath();

    QtDialogPresenter dialogs;
    Application app(dialogs);
    app.setTitle(QStringLiteral("Atualização de Ibpt"));
    RunLog log(programFolder + QStringLiteral("/AtualizaIbpt.log"));
    app.setLog(&log);
    app.log(QStringLiteral("start, pid %1").arg(QCoreApplication::applicationPid()));
    TaskbarEntry taskbar(app.title());

    const BuiltInValues builtIn = BuiltInValues::compiled();
    TDM DM(app, builtIn, programFolder);
    DM.DataModuleCreate();

    TrayIconEx tray(taskbar);
    TfrmSairBackup frmSairBackup(DM.tbconfiguracao, tray);
    UpdateCheck check(app, DM.MyGerenciamento, DM.MyLocal, tray, [&] {
        ImportSession session(
            app, DM, taskbar, builtIn, programFolder, std::make_unique<TAppInstances>(),
            [] { return QDateTime::currentDateTime(); }, [&check] { return check.importDue(); });
        return session.exec();
    });
    check.tmr1.start();
    return QApplication::exec();
}
