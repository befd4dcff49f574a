// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Date-time values in the OLE Automation form: days since 30 December 1899 with
// the time of day as the fraction; 0 means "no date".
namespace OleDate {

inline QDate epoch()
{
    return QDate(1899, 12, 30);
}

double fromDate(QDate date);
double fromTime(QTime time);
double fromDateTime(const QDateTime& dateTime);

// The date part; negative values follow the OLE rule that the fraction counts
// forward from the (negative) day.
QDate toDate(double value);
QTime toTime(double value);

} // namespace OleDate
