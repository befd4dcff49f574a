// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the import run needs of its window: the labels it writes and reads,
// the window's visible states and layouts, and the grid over the local table.
// The import window implements it (ImportWindowView); the run stays plain code.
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

    // Labels by component name (label1, label4, label5, label6, label8, Label9, Label11).
    virtual void showLabel(const QString& name) = 0;
    virtual void setLabel(const QString& name, const QString& text) = 0;
    virtual QString label(const QString& name) const = 0;
    // Paints label1 at once.
    virtual void repaintLabel1() = 0;

    // Grid updating suspended and the table dataset closed while `ibpt` is replaced.
    virtual void suspendTable() = 0;
    // The dataset reopened on its first row, grid updating resumed.
    virtual void resumeTable() = 0;
    virtual void setResultLayout() = 0;

    virtual void closeWindow() = 0;
};
