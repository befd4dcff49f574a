// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QtGlobal>

class MyConnection;

// What the table check needs to know of the store's current `ibpt`: how many
// rows it holds and the earliest `datavenc`, read the way the update check
// reads it (a row without a date comes first and counts as no date).
struct StoreTableFigures
{
    qint64 rows = 0;
    QDate earliestDatavenc; // invalid when the table is empty or its first row has no date

    static StoreTableFigures read(MyConnection& local);
    static QString queryText();
};
