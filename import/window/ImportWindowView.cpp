// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/window/ImportWindowView.h"

#include "import/window/AutoSizeLabel.h"
#include "import/window/FrmImportaarquivoIbpt.h"
#include "platform/shell/TaskbarEntry.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

// Holds references only, so the window and the taskbar entry must outlive this view.
ImportWindowView::ImportWindowView(TFrmImportaarquivoIbpt& window, TaskbarEntry& taskbar)
    : m_window(window), m_taskbar(taskbar)
{
}

// Timer3 is the window's timer that starts the run three seconds after creation; stopping it keeps
// it from starting the run again.
void ImportWindowView::stopTimer3()
{
    m_window.Timer3->stop();
}

bool ImportWindowView::timer3Active() const
{
    return m_window.Timer3->isActive();
}

// QTimer::start() with no argument reuses the interval the window gave Timer3.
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

// Clearing the maximized state set in hideForRun makes the window come back at its normal size;
// raise and activateWindow bring it to the front.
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

void ImportWindowView::setStatus(const QString& text)
{
    m_window.label1->setText(text);
}

// repaint() paints at once instead of queuing an update, so the status shows while the run keeps
// the event loop busy.
void ImportWindowView::paintStatus()
{
    m_window.label1->repaint();
}

void ImportWindowView::showStartTime()
{
    m_window.label5->show();
    m_window.label8->show();
}

void ImportWindowView::setStartTime(const QString& text)
{
    m_window.label5->setText(text);
}

void ImportWindowView::setEndTime(const QString& text)
{
    m_window.label4->setText(text);
}

void ImportWindowView::setElapsed(const QString& text)
{
    m_window.label6->setText(text);
}

void ImportWindowView::setTotalRecords(const QString& text)
{
    m_window.Label9->setText(text);
}

void ImportWindowView::setLastIndex(const QString& text)
{
    m_window.Label11->setText(text);
}

// The grid stops repainting before the table closes, so it never paints over a closed dataset.
void ImportWindowView::suspendTable()
{
    m_window.suspendGrid();
    m_window.closeTable();
}

// The reverse order of suspendTable; resuming the grid also moves it to the first row. If
// openTable raises EDatabaseError, resumeGrid is not reached.
void ImportWindowView::resumeTable()
{
    m_window.openTable();
    m_window.resumeGrid();
}

void ImportWindowView::setResultLayout()
{
    m_window.setResultLayout();
}

// Closing ends the modal display that showModal started.
void ImportWindowView::closeWindow()
{
    m_window.close();
}
