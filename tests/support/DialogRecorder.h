// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/DialogPresenter.h"

#include <QList>
#include <QString>

#include <functional>

// Records every box the code under test shows and closes it at once.
// Questions are recorded the same way and answered from `answers` in turn;
// with none left, a question gets its default button, as a person pressing
// Enter would. An optional hook runs while the box is "open", so a test can
// look at the program's state at that moment (timers held, windows shown).
class DialogRecorder : public DialogPresenter
{
public:
    struct Box
    {
        QString text;
        QString caption;
        unsigned flags = 0;
        bool operator==(const Box&) const = default;
    };

    void messageBox(const QString& text, const QString& caption, unsigned flags) override;
    int question(const QString& text, const QString& caption, unsigned flags) override;

    QList<Box> boxes;
    QList<int> answers;
    std::function<void(const Box&)> whileOpen;
};

std::ostream& operator<<(std::ostream& os, const DialogRecorder::Box& box);
