// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/QtDialogPresenter.h"

#include "platform/core/MessageBoxFlags.h"

#include <QMessageBox>

namespace {

QMessageBox::Icon iconFor(unsigned flags)
{
    // Only the icon bits are compared; any other icon value, or none, gives a box without an icon.
    switch (flags & MessageBoxFlags::IconMask) {
    case MessageBoxFlags::IconError:
        return QMessageBox::Critical;
    case MessageBoxFlags::IconQuestion:
        return QMessageBox::Question;
    case MessageBoxFlags::IconExclamation:
        return QMessageBox::Warning;
    case MessageBoxFlags::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int show(const QString& text, const QString& caption, unsigned flags, QMessageBox::StandardButton first,
         QMessageBox::StandardButton second)
{
    // When second is NoButton, first | second is just the first button.
    QMessageBox box(iconFor(flags), caption, text, first | second);
    if (second != QMessageBox::NoButton)
        box.setDefaultButton(flags & MessageBoxFlags::DefaultButton2 ? second : first);
    if (flags & MessageBoxFlags::TopMost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // exec runs a modal loop and returns the StandardButton that ended it.
    return box.exec();
}

} // namespace

void QtDialogPresenter::messageBox(const QString& text, const QString& caption, unsigned flags)
{
    // The result is ignored, since the box only has OK.
    show(text, caption, flags, QMessageBox::Ok, QMessageBox::NoButton);
}

int QtDialogPresenter::question(const QString& text, const QString& caption, unsigned flags)
{
    // Only the YesNo buttons value shows Yes and No, and any result other than Yes maps to IdNo.
    if ((flags & MessageBoxFlags::ButtonsMask) == MessageBoxFlags::YesNo)
        return show(text, caption, flags, QMessageBox::Yes, QMessageBox::No) == QMessageBox::Yes
                   ? MessageBoxFlags::IdYes
                   : MessageBoxFlags::IdNo;
    // Every other buttons value shows OK and Cancel, and any result other than OK, closing the box
    // included, maps to IdCancel.
    return show(text, caption, flags, QMessageBox::Ok, QMessageBox::Cancel) == QMessageBox::Ok
               ? MessageBoxFlags::IdOk
               : MessageBoxFlags::IdCancel;
}
