// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_check/UpdateCheck.h"

#include "data_module/StoreConfiguration.h"
#include "platform/core/Application.h"
#include "platform/core/Exception.h"
#include "platform/core/OleDate.h"
#include "platform/core/WorkingSet.h"
#include "platform/db/MyConnection.h"
#include "platform/shell/TrayIconEx.h"

#include <QSqlQuery>

UpdateCheck::UpdateCheck(Application& app, MyConnection& central, MyConnection& local, StoreConfiguration& store,
                         TrayIconEx& tray, ImportWindow importWindow)
    : m_app(app), m_central(central), m_local(local), m_store(store), m_tray(tray),
      m_importWindow(std::move(importWindow))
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
    // Both queries only read: one that met a dropped connection is repeated
    // once on a new one.
    QSqlQuery local = m_local.execRead(localQueryText());
    QDate mdata = OleDate::epoch();
    if (local.next() && !local.value(0).isNull() && local.value(0).toDate().isValid())
        mdata = local.value(0).toDate();
    rereadStoreConfiguration();

    QSqlQuery central = m_central.execRead(centralQueryText(), {mdata});
    return !central.next();
}

// The store's server answered: a store configuration that could not be read
// at start is read now. Whether it can be read matters only to an import,
// which needs it and says so; this check does not fail on it.
void UpdateCheck::rereadStoreConfiguration()
{
    if (m_store.isOpen())
        return;
    try {
        m_store.open();
        m_app.log(QStringLiteral("configuracao lida de novo"));
    } catch (const Exception& e) {
        m_app.log(QStringLiteral("configuracao ainda não pôde ser lida: ") + e.message());
    }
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
