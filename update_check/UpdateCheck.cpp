// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_check/UpdateCheck.h"

#include "platform/core/Application.h"
#include "platform/core/OleDate.h"
#include "platform/core/WorkingSet.h"
#include "platform/db/MyConnection.h"
#include "platform/shell/TrayIconEx.h"

#include <QSqlError>
#include <QSqlQuery>

UpdateCheck::UpdateCheck(Application& app, MyConnection& central, MyConnection& local, TrayIconEx& tray,
                         ImportWindow importWindow)
    : m_app(app), m_central(central), m_local(local), m_tray(tray), m_importWindow(std::move(importWindow))
{
    tmr1.setInterval(1000);
    connect(&tmr1, &QTimer::timeout, this, &UpdateCheck::tmr1Timer);
}

QString UpdateCheck::localQueryText()
{
    return QStringLiteral("select datavenc from ibpt order by datavenc limit 1");
}

QString UpdateCheck::centralQueryText()
{
    return QStringLiteral("select * from ibptvigente where (datavigencia<=:Mdata)");
}

void UpdateCheck::tmr1Timer()
{
    // The timer is held while a failed check's error dialog is open, so failed
    // checks cannot pile up dialogs; the next attempt comes one tick after the
    // dialog was closed.
    const bool wasActive = tmr1.isActive();
    tmr1.stop();
    if (!m_app.guard([this] { check(); }) && wasActive && !m_completed)
        tmr1.start();
}

bool UpdateCheck::importDue()
{
    QSqlQuery local = m_local.exec(localQueryText());
    QDate mdata = OleDate::epoch();
    if (local.next() && !local.value(0).isNull() && local.value(0).toDate().isValid())
        mdata = local.value(0).toDate();

    QSqlQuery central(m_central.database());
    central.setForwardOnly(true);
    if (!central.prepare(centralQueryText()))
        MyConnection::raise(central.lastError());
    central.bindValue(QStringLiteral(":Mdata"), mdata);
    if (!central.exec())
        MyConnection::raise(central.lastError());
    return !central.next();
}

void UpdateCheck::check()
{
    int exitCode = 0;
    if (importDue()) {
        tmr1.stop();
        exitCode = m_importWindow();
        WorkingSet::trim();
        m_app.processMessages();
        // Idle state: the taskbar entry comes back before everything ends.
        m_tray.setHideForm(false);
    }
    m_tray.setHideForm(true);
    m_completed = true;
    m_app.terminate(exitCode);
}
