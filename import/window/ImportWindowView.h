// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/ImportView.h"

// Forward declarations are enough because the view keeps only references.
class TFrmImportaarquivoIbpt;
class TaskbarEntry;

// The import run's view of the real import window.
class ImportWindowView : public ImportView
{
public:
    // Neither object is owned; both must outlive the view.
    ImportWindowView(TFrmImportaarquivoIbpt& window, TaskbarEntry& taskbar);

    // Each override forwards to one member of the window, its timer, labels, button or table, or
    // to the taskbar entry.
    void stopTimer3() override;
    bool timer3Active() const override;
    void startTimer3() override;
    void hideForRun() override;
    void showResult() override;
    void showTaskbarEntry() override;
    void setButtonEnabled(bool enabled) override;
    void setStatus(const QString& text) override;
    void paintStatus() override;
    void showStartTime() override;
    void setStartTime(const QString& text) override;
    void setEndTime(const QString& text) override;
    void setElapsed(const QString& text) override;
    void setTotalRecords(const QString& text) override;
    void setLastIndex(const QString& text) override;
    // suspendTable and resumeTable are meant as a pair around a refill of the table.
    void suspendTable() override;
    void resumeTable() override;
    void setResultLayout() override;
    void closeWindow() override;

private:
    // A non-owning reference to the window whose members the overrides drive.
    TFrmImportaarquivoIbpt& m_window;
    TaskbarEntry& m_taskbar;
};
