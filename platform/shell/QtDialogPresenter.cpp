// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/QtDialogPresenter.h"

#include "platform/core/MessageBoxFlags.h"

#include <QMessageBox>

void QtDialogPresenter::messageBox(const QString& text, const QString& caption, unsigned flags)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & MessageBoxFlags::IconMask) {
    case MessageBoxFlags::IconError:
        icon = QMessageBox::Critical;
        break;
    case MessageBoxFlags::IconExclamation:
        icon = QMessageBox::Warning;
        break;
    case MessageBoxFlags::IconInformation:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    if (flags & MessageBoxFlags::TopMost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}
