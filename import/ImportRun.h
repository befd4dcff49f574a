// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/ImportRunState.h"
#include "report/ReportValues.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <functional>

class Application;
class ImportView;
class LocalTaxTable;
class MyConnection;
class StoreConfiguration;
class TIBPTax;
class TableFolder;
class UpdateLog;

// The import run behind the window's button: clean the table folder, log the
// start centrally, fetch the state's table file, read it, replace the local
// tax table, complete the log, mail the report, show the result, archive the
// file and close. Failures are exceptions for the application's guard; where
// the run ended is kept so the window knows how the program should end.
class ImportRun
{
public:
    struct Services
    {
        Application& app;
        ImportView& view;
        MyConnection& central;
        StoreConfiguration& store;
        TableFolder& folder;
        TIBPTax& reader;
        LocalTaxTable& table;
        UpdateLog& log;
        std::function<void(const ReportValues&)> sendReport;
        std::function<QDateTime()> now;
        std::function<QString()> localIdentity;
    };

    // How the last attempt ended.
    enum class Outcome { NotStarted, Reconnecting, Failed, FetchFailed, Completed, NoRecords, StateGate };

    static constexpr int kProgressPaintMs = 50;

    explicit ImportRun(Services services);

    // The button's click: the whole run. Throws what a step throws.
    void btn1Click();

    const TImportRun& state() const { return m_run; }
    Outcome outcome() const { return m_outcome; }
    // True once the run got past re-opening the central connection: from then
    // on it never starts again.
    bool started() const { return m_outcome != Outcome::NotStarted && m_outcome != Outcome::Reconnecting; }

    static QString progressText(double total, int index);

private:
    void step(const QString& what);
    void storeRecords();
    void finishStoring();
    void reportProgress(int index, bool last);
    // Steps 24 and 25: archive the table file and close the window.
    void archiveAndClose(Outcome outcome);
    QTime timeOfDay() const;

    Services m_s;
    TImportRun m_run;
    Outcome m_outcome = Outcome::NotStarted;
    QElapsedTimer m_paintClock;
    qint64 m_lastPaintMs = -1;
};
