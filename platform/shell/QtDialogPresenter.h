// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/DialogPresenter.h"

// Shows message boxes as real modal QMessageBoxes. Like the Windows boxes they
// stand in for, their nested loop keeps delivering timer events.
class QtDialogPresenter : public DialogPresenter
{
public:
    void messageBox(const QString& text, const QString& caption, unsigned flags) override;
    int question(const QString& text, const QString& caption, unsigned flags) override;
};
