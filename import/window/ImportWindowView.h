// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/ImportView.h"

class TFrmImportaarquivoIbpt;
class TaskbarEntry;

// The import run's view of the real import window.
class ImportWindowView : public ImportView
{
public:
    ImportWindowView(TFrmImportaarquivoIbpt& window, TaskbarEntry& taskbar);

    void stopTimer3() override;
    bool timer3Active() const override;
    void startTimer3() override;
    void hideForRun() override;
    void showResult() override;
    void showTaskbarEntry() override;
    void setButtonEnabled(bool enabled) override;
    void showLabel(const QString& name) override;
    void setLabel(const QString& name, const QString& text) override;
    QString label(const QString& name) const override;
    void repaintLabel1() override;
    void suspendTable() override;
    void resumeTable() override;
    void setResultLayout() override;
    void closeWindow() override;

private:
    TFrmImportaarquivoIbpt& m_window;
    TaskbarEntry& m_taskbar;
};
