// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/ImportRunState.h"
#include "import/StoreTableFigures.h"
#include "report/ReportValues.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <functional>

class Application;
class ImportView;
class ReportSender;
class StoreImportLock;
class StoreValues;
class TIBPTax;
class TableFolderSteps;
class TaxTableStore;
class UpdateLogWriter;

// The import run behind the window's button: clean the table folder, log the
// start centrally, fetch the state's table file, read it, replace the local
// tax table, complete the log, mail the report, show the result, archive the
// file and close. Failures are exceptions for the application's guard; where
// the run ended is kept so the window knows how the program should end. The
// values the run produces live in its state (TImportRun); the window's
// captions and the report are both formatted from it.
class ImportRun
{
public:
    struct Services
    {
        Application& app;
        ImportView& view;
        StoreValues& store;
        TableFolderSteps& folder;
        TIBPTax& reader;
        TaxTableStore& table;
        UpdateLogWriter& log;
        ReportSender& report;
        std::function<QDateTime()> now;
        std::function<QString()> localIdentity;
        StoreImportLock& lock;
        // The update check's question, asked again once the run holds the
        // lock: another copy may have imported meanwhile. Empty: always due.
        std::function<bool()> importDue;
        // The store's `ibpt` as it is, for the check before it is replaced.
        std::function<StoreTableFigures()> storeTableFigures;
    };

    // How the last attempt ended.
    enum class Outcome { NotStarted, Reconnecting, Failed, FetchFailed, Completed, StateGate, NothingDue };

    static constexpr int kProgressPaintMs = 50;

    explicit ImportRun(Services services);

    // The button's click as the window delivers it: one attempt of the run
    // inside the application's guard, never nested in another. Timer3 is held
    // meanwhile; a failed re-connection lets it start the next attempt, and a
    // run that ended early closes the window once its error has been shown.
    void attempt();

    // The whole run, steps 1 to 25. Throws what a step throws.
    void btn1Click();

    const TImportRun& state() const { return m_run; }
    Outcome outcome() const { return m_outcome; }
    // The program's exit code for the run as it stands: 1 for a run that
    // ended early, 0 otherwise.
    int exitCode() const;

    // What the report prints, formatted from the run's state as the window
    // shows it.
    ReportValues reportValues() const;

private:
    void step(const QString& what);
    void requireStoreConfiguration();
    // False when another copy's import made this one unnecessary.
    bool stillDue(bool waited);
    // Step 12: read the table file and check it; raises what the reader
    // raises (with the download's cause on the next line) or the refusal.
    void readAndCheckTable();
    void storeRecords();
    void finishStoring();
    void reportProgress(int index, bool last);
    // Steps 24 and 25: archive the table file and close the window.
    void archiveAndClose(Outcome outcome);
    QTime timeOfDay() const;

    Services m_s;
    TImportRun m_run;
    Outcome m_outcome = Outcome::NotStarted;
    bool m_attempting = false;
    QElapsedTimer m_paintClock;
    qint64 m_lastPaintMs = -1;
};
