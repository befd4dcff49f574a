// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/UpdateLog.h"

#include "platform/core/AnsiText.h"
#include "platform/core/Exception.h"
#include "platform/core/RegionalFormats.h"
#include "platform/db/MyConnection.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The columns the log declares; a table that lacks one is refused before
// anything is written, as the store's log has always been read.
const QStringList kFields = {
    QStringLiteral("id"),     QStringLiteral("data"),
    QStringLiteral("hora"),   QStringLiteral("codigoqor"),
    QStringLiteral("filial"), QStringLiteral("usuario"),
    QStringLiteral("local"),  QStringLiteral("inicio"),
    QStringLiteral("final"),  QStringLiteral("dataprocessamento"),
};

void requireFields(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    for (const QString& field : kFields) {
        if (record.indexOf(field) < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(field));
    }
}

} // namespace

UpdateLog::UpdateLog(MyConnection& central) : m_central(central) {}

void UpdateLog::reopenConnection()
{
    m_central.setConnected(false);
    m_central.setConnected(true);
}

std::optional<int> UpdateLog::insertStart(const QString& storeName, double codigoqor, const QString& localIdentity,
                                          const QDateTime& now)
{
    // `hora` holds whole seconds; dropping the milliseconds here keeps the server's
    // rounding rules out of it.
    requireFields(m_central.exec(QStringLiteral("select * From ibptatualizado where id < 0")));
    const QTime time = now.time();
    QSqlQuery query = m_central.exec(
        QStringLiteral("INSERT INTO ibptatualizado (data, hora, codigoqor, filial, local) VALUES (?, ?, ?, ?, ?)"),
        {now.date(), QTime(time.hour(), time.minute(), time.second()), codigoqor,
         AnsiText::fitColumn(storeName, kFilialWidth), AnsiText::fitColumn(localIdentity, kLocalWidth)});
    bool ok = false;
    const int id = query.lastInsertId().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

void UpdateLog::complete(int logId, double totalRecords, int lastIndex)
{
    const QString inicio = AnsiText::fitColumn(RegionalFormats::generalNumber(totalRecords), kCountWidth);
    const QString final = AnsiText::fitColumn(RegionalFormats::generalNumber(lastIndex + 1.0), kCountWidth);
    // The id is the one value written into the statement text; it is an integer.
    const QString idText = QString::number(logId);
    QSqlQuery found = m_central.exec(QStringLiteral("select * from ibptatualizado where id =") + idText);
    requireFields(found);
    if (found.next()) {
        m_central.exec(QStringLiteral("UPDATE ibptatualizado SET inicio = ?, final = ? WHERE id =") + idText,
                       {inicio, final});
    } else {
        m_central.exec(QStringLiteral("INSERT INTO ibptatualizado (inicio, final) VALUES (?, ?)"), {inicio, final});
    }
}
