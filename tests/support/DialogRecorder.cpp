// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/DialogRecorder.h"

#include <ostream>

void DialogRecorder::messageBox(const QString& text, const QString& caption, unsigned flags)
{
    boxes.append({text, caption, flags});
    if (whileOpen)
        whileOpen(boxes.back());
}

std::ostream& operator<<(std::ostream& os, const DialogRecorder::Box& box)
{
    return os << "Box{text=\"" << box.text.toStdString() << "\", caption=\"" << box.caption.toStdString()
              << "\", flags=0x" << std::hex << box.flags << std::dec << "}";
}
