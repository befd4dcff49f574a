// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImportSession.h"

#include "data_module/DM.h"
#include "import/window/FrmImportaarquivoIbpt.h"
#include "import/window/ImportWindowView.h"
#include "platform/core/Application.h"
#include "platform/core/ComputerInfo.h"
#include "platform/shell/AppInstances.h"
#include "report/UpdateReport.h"

#include <QPushButton>

ImportSession::ImportSession(Application& app, TDM& dm, TaskbarEntry& taskbar, const BuiltInValues& builtIn,
                             QString programFolder, std::unique_ptr<TAppInstances> guard,
                             std::function<QDateTime()> now)
    : m_app(app), m_dm(dm), m_builtIn(builtIn), m_now(std::move(now)),
      m_folder(std::move(programFolder), app, m_downloader, builtIn.downloadUrl), m_table(dm.MyLocal),
      m_log(dm.MyGerenciamento)
{
    m_window = std::make_unique<TFrmImportaarquivoIbpt>(
        app, dm.MyLocal, [&store = dm.tbconfiguracao] { return store.nome(); }, std::move(guard));
    m_view = std::make_unique<ImportWindowView>(*m_window, taskbar);
    m_run = std::make_unique<ImportRun>(ImportRun::Services{app, *m_view, dm.MyGerenciamento, dm.tbconfiguracao,
                                                            m_folder, m_reader, m_table, m_log,
                                                            [this](const ReportValues& values) { sendReport(values); },
                                                            m_now, [] { return ComputerInfo::localIdentity(); }});
    QObject::connect(m_window->btn1, &QPushButton::clicked, m_window.get(), [this] { btn1Click(); });
}

ImportSession::~ImportSession() = default;

int ImportSession::exec()
{
    m_app.log(QStringLiteral("import window shown"));
    m_window->showModal();
    return m_exitCode;
}

void ImportSession::btn1Click()
{
    if (m_running)
        return;
    m_running = true;
    // Timer3 is held while the run (and any error dialog of it) is in
    // progress, so attempts never nest; after a failed re-connection the next
    // attempt comes three seconds after the dialog was closed.
    const bool timerWasActive = m_view->timer3Active();
    m_view->stopTimer3();
    m_app.guard([this] { m_run->btn1Click(); });
    m_running = false;

    switch (m_run->outcome()) {
    case ImportRun::Outcome::Reconnecting:
        if (timerWasActive)
            m_view->startTimer3();
        break;
    case ImportRun::Outcome::Failed:
    case ImportRun::Outcome::FetchFailed:
        // Unattended: a run that ended early must not leave a hidden process
        // that blocks every later start. The error has been shown; end.
        m_exitCode = 1;
        m_app.log(QStringLiteral("run ended early; closing the import window"));
        m_window->close();
        break;
    default:
        m_exitCode = 0;
        break;
    }
}

void ImportSession::sendReport(const ReportValues& values)
{
    const TConfigAdmin& c = m_dm.ConfigAdmin;
    ReportMailSettings settings;
    settings.Email1 = c.Email1;
    settings.Email2 = c.Email2;
    settings.Email3 = c.Email3;
    settings.Contato1 = c.Contato1;
    settings.Contato2 = c.Contato2;
    settings.Contato3 = c.Contato3;
    settings.PortaSmtp = c.PortaSmtp;
    settings.Ssl = c.Ssl;
    settings.Tls = c.Tls;
    SendUpdateReport(m_mail, settings, m_builtIn, values, m_now());
}
