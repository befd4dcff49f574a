// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/DialogRecorder.h"

#include "platform/core/MessageBoxFlags.h"

#include <ostream>

void DialogRecorder::messageBox(const QString& text, const QString& caption, unsigned flags)
{
    // The box is appended before the hook runs. The hook therefore sees it as boxes.back(), and
    // boxes.size() already counts it.
    boxes.append({text, caption, flags});
    if (whileOpen)
        whileOpen(boxes.back());
}

int DialogRecorder::question(const QString& text, const QString& caption, unsigned flags)
{
    messageBox(text, caption, flags);
    // Scripted answers are used first, in order, whatever the flags say.
    if (!answers.isEmpty())
        return answers.takeFirst();
    // With no answers left, DefaultButton2 gives No for Yes/No buttons and Cancel for any other
    // set. Otherwise the answer is Yes or OK.
    const bool yesNo = (flags & MessageBoxFlags::ButtonsMask) == MessageBoxFlags::YesNo;
    if (flags & MessageBoxFlags::DefaultButton2)
        return yesNo ? MessageBoxFlags::IdNo : MessageBoxFlags::IdCancel;
    return yesNo ? MessageBoxFlags::IdYes : MessageBoxFlags::IdOk;
}

std::ostream& operator<<(std::ostream& os, const DialogRecorder::Box& box)
{
    return os << "Box{text=\"" << box.text.toStdString() << "\", caption=\"" << box.caption.toStdString()
              << "\", flags=0x" << std::hex << box.flags << std::dec << "}";
}
