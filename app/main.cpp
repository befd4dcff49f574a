// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"
#include "BuiltInValues.h"
#include "DM.h"
#include "FrmSairBackup.h"
#include "QtDialogPresenter.h"
#include "TaskbarEntry.h"
#include "TrayIconEx.h"
#include "UpdateCheck.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // Windows come and go (the import window closes before the program ends);
    // only the update check's termination request ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDialogPresenter dialogs;
    Application app(dialogs);
    app.setTitle(QStringLiteral("Atualização de Ibpt"));
    TaskbarEntry taskbar(app.title());

    TDM DM(app, BuiltInValues::compiled(), QCoreApplication::applicationDirPath());
    DM.DataModuleCreate();

    TrayIconEx tray(taskbar);
    TfrmSairBackup frmSairBackup(app, DM.tbconfiguracao, tray);
    UpdateCheck check(app, DM.MyGerenciamento, DM.MyLocal, tray, [] { return 0; });
    check.tmr1.start();
    return QApplication::exec();
}
