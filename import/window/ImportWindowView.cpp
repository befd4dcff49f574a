// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/window/ImportWindowView.h"

#include "import/window/AutoSizeLabel.h"
#include "import/window/FrmImportaarquivoIbpt.h"
#include "platform/shell/TaskbarEntry.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

ImportWindowView::ImportWindowView(TFrmImportaarquivoIbpt& window, TaskbarEntry& taskbar)
    : m_window(window), m_taskbar(taskbar)
{
}

void ImportWindowView::stopTimer3()
{
    m_window.Timer3->stop();
}

bool ImportWindowView::timer3Active() const
{
    return m_window.Timer3->isActive();
}

void ImportWindowView::startTimer3()
{
    m_window.Timer3->start();
}

void ImportWindowView::hideForRun()
{
    m_window.hide();
    // Takes effect only at the next show, which sets the normal state at once.
    m_window.setWindowState(Qt::WindowMaximized);
}

void ImportWindowView::showResult()
{
    m_window.setWindowState(Qt::WindowNoState);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void ImportWindowView::showTaskbarEntry()
{
    m_taskbar.showEntry();
}

void ImportWindowView::setButtonEnabled(bool enabled)
{
    m_window.btn1->setEnabled(enabled);
}

void ImportWindowView::showLabel(const QString& name)
{
    if (AutoSizeLabel* l = m_window.labelNamed(name))
        l->show();
}

void ImportWindowView::setLabel(const QString& name, const QString& text)
{
    if (AutoSizeLabel* l = m_window.labelNamed(name))
        l->setText(text);
}

QString ImportWindowView::label(const QString& name) const
{
    const AutoSizeLabel* l = m_window.labelNamed(name);
    return l ? l->text() : QString();
}

void ImportWindowView::repaintLabel1()
{
    m_window.label1->repaint();
}

void ImportWindowView::suspendTable()
{
    m_window.suspendGrid();
    m_window.closeTable();
}

void ImportWindowView::resumeTable()
{
    m_window.openTable();
    m_window.resumeGrid();
}

void ImportWindowView::setResultLayout()
{
    m_window.setResultLayout();
}

void ImportWindowView::closeWindow()
{
    m_window.close();
}
