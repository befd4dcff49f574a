// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/window/AutoSizeLabel.h"

// The colour goes through the palette's WindowText role. The text is set last, through this
// class's setText, so the first size already fits it.
AutoSizeLabel::AutoSizeLabel(const QString& objectName, QWidget* parent, int left, int top, const QString& text,
                             const QFont& font, const QColor& colour)
    : QLabel(parent)
{
    setObjectName(objectName);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
    move(left, top);
    setText(text);
}

void AutoSizeLabel::setText(const QString& text)
{
    // adjustSize after the change makes the label as large as its size hint for the new text.
    QLabel::setText(text);
    adjustSize();
}
