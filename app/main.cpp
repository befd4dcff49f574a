// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImportSession.h"
#include "data_module/DM.h"
#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"
#include "platform/core/DialogPresenter.h"
#include "platform/core/MessageBoxFlags.h"
#include "platform/core/RunLog.h"
#include "platform/shell/AppInstances.h"
#include "platform/shell/QtDialogPresenter.h"
#include "platform/shell/TaskbarEntry.h"
#include "platform/shell/TrayIconEx.h"
#include "update_check/FrmSairBackup.h"
#include "update_check/UpdateCheck.h"

#include <QApplication>

#include <cstdio>

namespace {

// Exit code of a start that found an import due but had no display to show
// the import window on; nothing was changed.
constexpr int kExitNoDisplay = 3;

// Started before the desktop is ready or from a remote shell, there is no
// display and Qt would abort before anything is logged. The update check needs
// none, so Qt falls back to its offscreen platform; the caller learns whether
// the fallback was taken. A platform chosen by whoever started the program is
// left alone.
bool preferDisplayWithOffscreenFallback()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return false;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Listed platforms are tried in order; one that cannot connect gives way.
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb;offscreen");
        return true;
    }
#endif
    return false;
}

// Without a display nobody could close a message box and the retry of a
// failing check would wait on it for ever: boxes go to standard error (the
// log has them too) and the program carries on as if they were closed.
class StandardErrorDialogs : public DialogPresenter
{
public:
    void messageBox(const QString& text, const QString& caption, unsigned) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    }
    // Nobody can choose: the answer of a box closed without a choice.
    int question(const QString& text, const QString& caption, unsigned flags) override
    {
        messageBox(text, caption, flags);
        return MessageBoxFlags::IdCancel;
    }
};

} // namespace

// The start sequence: application and title, data module, hidden main window,
// message loop until the update check asks to terminate.
int main(int argc, char** argv)
{
    const bool fallbackSet = preferDisplayWithOffscreenFallback();
    QApplication qapp(argc, argv);
    const bool noDisplay = fallbackSet && QGuiApplication::platformName() == QStringLiteral("offscreen");
    // Windows come and go (the import window closes before the program ends);
    // only the update check's termination request ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString programFolder = QCoreApplication::applicationDirPath();

    QtDialogPresenter windowDialogs;
    StandardErrorDialogs textDialogs;
    Application app(noDisplay ? static_cast<DialogPresenter&>(textDialogs) : windowDialogs);
    app.setTitle(QStringLiteral("Atualização de Ibpt"));
    RunLog log(programFolder + QStringLiteral("/AtualizaIbpt.log"));
    app.setLog(&log);
    app.log(QStringLiteral("start, pid %1").arg(QCoreApplication::applicationPid()));
    if (noDisplay)
        app.log(QStringLiteral("sem tela: a verificação roda sem janelas"));
    TaskbarEntry taskbar(app.title());

    const BuiltInValues builtIn = BuiltInValues::compiled();
    TDM DM(app, builtIn, programFolder);
    DM.DataModuleCreate();

    TrayIconEx tray(taskbar);
    TfrmSairBackup frmSairBackup(DM.tbconfiguracao, tray);
    UpdateCheck check(app, DM.MyGerenciamento, DM.MyLocal, DM.tbconfiguracao, tray, [&] {
        if (noDisplay) {
            const QString text = QStringLiteral("Importação da tabela ibpt pendente, mas não há tela para a janela "
                                                "de importação; nada foi alterado (código de saída %1).")
                                     .arg(kExitNoDisplay);
            app.log(text);
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            return kExitNoDisplay;
        }
        ImportSession session(
            app, DM, taskbar, builtIn, programFolder, std::make_unique<TAppInstances>(),
            [] { return QDateTime::currentDateTime(); }, [&check] { return check.importDue(); });
        return session.exec();
    });
    check.tmr1.start();
    return QApplication::exec();
}
