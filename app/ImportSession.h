// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MailReportSender.h"
#include "ibpt_reader/IBPTax.h"
#include "import/ImportLock.h"
#include "import/ImportRun.h"
#include "import/LocalTaxTable.h"
#include "import/StoreConfigurationValues.h"
#include "import/TableFolder.h"
#include "import/UpdateLog.h"
#include "platform/core/BuiltInValues.h"
#include "platform/http/Downloader.h"
#include "platform/mail/MailSender.h"

#include <QDateTime>

#include <functional>
#include <memory>

class Application;
class ImportWindowView;
class TAppInstances;
class TDM;
class TFrmImportaarquivoIbpt;
class TaskbarEntry;

// One import window with everything it owns: the reader, the downloader, the
// mail sender and the report sender over it, the table-folder steps, the local
// table, the update log, the store's values and the run. Its button's click is one attempt of the run; when the run
// ends early, the window closes once the error has been shown, so the program can end.
class ImportSession
{
public:
    ImportSession(
        Application& app, TDM& dm, TaskbarEntry& taskbar, const BuiltInValues& builtIn, QString programFolder,
        std::unique_ptr<TAppInstances> guard = {},
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); },
        std::function<bool()> importDue = {});
    ~ImportSession();

    // Shows the window modally; returns when it has closed, with the exit
    // code of the program: 0 for a run that reached its end, 1 for one that
    // ended early.
    int exec();

    TFrmImportaarquivoIbpt& window() { return *m_window; }
    TDownloader& downloader() { return m_downloader; }
    TMailSender& mailSender() { return m_mail; }

private:
    Application& m_app;
    BuiltInValues m_builtIn;
    std::function<QDateTime()> m_now;
    TIBPTax m_reader;
    TDownloader m_downloader;
    TMailSender m_mail;
    TableFolder m_folder;
    LocalTaxTable m_table;
    UpdateLog m_log;
    StoreConfigurationValues m_store;
    ImportLock m_lock;
    MailReportSender m_report;
    std::unique_ptr<TFrmImportaarquivoIbpt> m_window;
    std::unique_ptr<ImportWindowView> m_view;
    std::unique_ptr<ImportRun> m_run;
};
