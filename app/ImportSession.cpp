// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImportSession.h"

#include "data_module/DM.h"
#include "import/StoreTableFigures.h"
#include "import/window/FrmImportaarquivoIbpt.h"
#include "import/window/ImportWindowView.h"
#include "platform/core/Application.h"
#include "platform/core/ComputerInfo.h"
#include "platform/shell/AppInstances.h"

#include <QPushButton>

// Members are built in declaration order, so m_downloader exists before m_folder uses it. m_report
// is given the session's own copy of the built-in values and its clock, which live as long as the
// report sender does.
ImportSession::ImportSession(Application& app, TDM& dm, TaskbarEntry& taskbar, const BuiltInValues& builtIn,
                             QString programFolder, std::unique_ptr<TAppInstances> guard,
                             std::function<QDateTime()> now, std::function<bool()> importDue)
    : m_app(app), m_builtIn(builtIn), m_now(std::move(now)),
      m_folder(std::move(programFolder), app, m_downloader, builtIn.downloadUrl),
      m_table(dm.MyLocal, [&app](const QString& line) { app.log(line); }), m_log(dm.MyGerenciamento),
      m_store(dm.tbconfiguracao), m_lock(dm.MyLocal), m_report(m_mail, dm.ConfigAdmin, m_builtIn, m_now)
{
    // The store name is read from the configuration table each time the window asks for it, not
    // once here.
    m_window = std::make_unique<TFrmImportaarquivoIbpt>(
        app, dm.MyLocal, [&store = dm.tbconfiguracao] { return store.nome(); }, std::move(guard));
    m_view = std::make_unique<ImportWindowView>(*m_window, taskbar);
    // The run holds references to members built above; declared last, it is also destroyed first.
    m_run = std::make_unique<ImportRun>(
        ImportRun::Services{app, *m_view, m_store, m_folder, m_reader, m_table, m_log, m_report, m_now,
                            [] { return ComputerInfo::localIdentity(); }, m_lock, std::move(importDue),
                            [&local = dm.MyLocal] { return StoreTableFigures::read(local); }});
    // Every click of the button is one attempt; tying the connection to the window drops it when
    // the window is destroyed.
    QObject::connect(m_window->btn1, &QPushButton::clicked, m_window.get(), [this] { m_run->attempt(); });
    // The SMTP exchange goes to the run log: nobody watches the store's
    // machine, and a mail server's replies are what explains a failed report.
    m_mail.OnTrace = [&app](const QString& line) { app.log(QStringLiteral("mail: ") + line); };
}

// Defined here, where the types held by unique_ptr are complete.
ImportSession::~ImportSession() = default;

int ImportSession::exec()
{
    m_app.log(QStringLiteral("import window shown"));
    m_window->showModal();
    return m_run->exitCode();
}
