// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/StoreTableFigures.h"

#include "platform/db/MyConnection.h"

#include <QSqlQuery>
#include <QVariant>

QString StoreTableFigures::queryText()
{
    // Both figures come in one row: the count, and the first `datavenc` in ascending order, where
    // MySQL puts NULL first, so a row without a date gives no date.
    return QStringLiteral("select (select count(*) from ibpt), "
                          "(select datavenc from ibpt order by datavenc limit 1)");
}

StoreTableFigures StoreTableFigures::read(MyConnection& local)
{
    QSqlQuery query = local.exec(queryText());
    StoreTableFigures figures;
    // No result row leaves the defaults: zero rows and an invalid date.
    if (query.next()) {
        figures.rows = query.value(0).toLongLong();
        if (!query.value(1).isNull())
            figures.earliestDatavenc = query.value(1).toDate();
    }
    return figures;
}
