// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateLog.h"

#include "AnsiText.h"
#include "Exception.h"
#include "MyConnection.h"
#include "RegionalFormats.h"

#include <QSqlQuery>

UpdateLog::UpdateLog(MyConnection& central) : m_central(central) {}

int UpdateLog::insertStart(const QString& storeName, double codigoqor, const QString& localIdentity,
                           const QDateTime& now)
{
    // `hora` holds whole seconds; dropping the milliseconds here keeps the server's
    // rounding rules out of it.
    const QTime time = now.time();
    QSqlQuery query = m_central.exec(
        QStringLiteral("INSERT INTO ibptatualizado (data, hora, codigoqor, filial, local) VALUES (?, ?, ?, ?, ?)"),
        {now.date(), QTime(time.hour(), time.minute(), time.second()), codigoqor,
         AnsiText::fitColumn(storeName, kFilialWidth), AnsiText::fitColumn(localIdentity, kLocalWidth)});
    bool ok = false;
    const int id = query.lastInsertId().toInt(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("ibptatualizado did not return the id of the new row"));
    return id;
}

void UpdateLog::complete(int logId, double totalRecords, int lastIndex)
{
    const QString inicio = AnsiText::fitColumn(RegionalFormats::generalNumber(totalRecords), kCountWidth);
    const QString final = AnsiText::fitColumn(RegionalFormats::generalNumber(lastIndex + 1.0), kCountWidth);
    // The id is the one value written into the statement text; it is an integer.
    const QString idText = QString::number(logId);
    QSqlQuery found = m_central.exec(QStringLiteral("select * from ibptatualizado where id =") + idText);
    if (found.next()) {
        m_central.exec(QStringLiteral("UPDATE ibptatualizado SET inicio = ?, final = ? WHERE id =") + idText,
                       {inicio, final});
    } else {
        m_central.exec(QStringLiteral("INSERT INTO ibptatualizado (inicio, final) VALUES (?, ?)"), {inicio, final});
    }
}
