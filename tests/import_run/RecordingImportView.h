// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/ImportView.h"

#include <QMap>
#include <QString>

// The import window as the run's fast tests see it: the texts the run set, by
// what they show, and the window's state as one line that a test compares
// whole ("hidden, button on, compact layout, timer off").
class RecordingImportView : public ImportView
{
public:
    QMap<QString, QString> captions; // status, start, end, elapsed, total, lastIndex
    bool timerActive = true;
    bool visible = true;
    bool closed = false;
    bool buttonEnabled = true;
    bool resultLayout = false;
    bool startTimeShown = false;
    bool taskbarShown = false;
    int tableSuspended = 0;
    int statusPaints = 0;

    QString summary() const;

    void stopTimer3() override { timerActive = false; }
    bool timer3Active() const override { return timerActive; }
    void startTimer3() override { timerActive = true; }
    void hideForRun() override { visible = false; }
    void showResult() override { visible = true; }
    void showTaskbarEntry() override { taskbarShown = true; }
    void setButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
    void setStatus(const QString& text) override { captions[QStringLiteral("status")] = text; }
    void paintStatus() override { ++statusPaints; }
    void showStartTime() override { startTimeShown = true; }
    void setStartTime(const QString& text) override { captions[QStringLiteral("start")] = text; }
    void setEndTime(const QString& text) override { captions[QStringLiteral("end")] = text; }
    void setElapsed(const QString& text) override { captions[QStringLiteral("elapsed")] = text; }
    void setTotalRecords(const QString& text) override { captions[QStringLiteral("total")] = text; }
    void setLastIndex(const QString& text) override { captions[QStringLiteral("lastIndex")] = text; }
    void suspendTable() override { ++tableSuspended; }
    void resumeTable() override { --tableSuspended; }
    void setResultLayout() override { resultLayout = true; }
    void closeWindow() override
    {
        closed = true;
        visible = false;
    }
};
