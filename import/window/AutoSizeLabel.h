// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A label placed at a fixed position that sizes itself to its text, as the
// window's labels do. Its text must be set through this class (not through a
// QLabel pointer) for the size to follow.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
public:
    AutoSizeLabel(const QString& objectName, QWidget* parent, int left, int top, const QString& text, const QFont& font,
                  const QColor& colour);

    void setText(const QString& text);
};
