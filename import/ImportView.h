// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the import run needs of its window: the texts it shows, the window's
// visible states and layouts, and the grid over the local table. Each text
// has its own setter, so the compiler checks every place the run writes; the
// run keeps its values itself and never reads a caption back. The import
// window implements it (ImportWindowView); the run stays plain code.
class ImportView
{
public:
    virtual ~ImportView() = default;

    virtual void stopTimer3() = 0;
    virtual bool timer3Active() const = 0;
    virtual void startTimer3() = 0;
    // Hidden, with the maximised state waiting for the next show.
    virtual void hideForRun() = 0;
    // Shown again in the normal state, the application brought to the front.
    virtual void showResult() = 0;
    virtual void showTaskbarEntry() = 0;
    virtual void setButtonEnabled(bool enabled) = 0;

    // The status line (label1), and painting it at once.
    virtual void setStatus(const QString& text) = 0;
    virtual void paintStatus() = 0;
    // The start time (label5) and its caption (label8) made visible.
    virtual void showStartTime() = 0;
    virtual void setStartTime(const QString& text) = 0;    // label5
    virtual void setEndTime(const QString& text) = 0;      // label4
    virtual void setElapsed(const QString& text) = 0;      // label6
    virtual void setTotalRecords(const QString& text) = 0; // Label9
    virtual void setLastIndex(const QString& text) = 0;    // Label11

    // Grid updating suspended and the table dataset closed while `ibpt` is replaced.
    virtual void suspendTable() = 0;
    // The dataset reopened on its first row, grid updating resumed.
    virtual void resumeTable() = 0;
    virtual void setResultLayout() = 0;

    virtual void closeWindow() = 0;
};
