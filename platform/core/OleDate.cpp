// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/OleDate.h"

#include <cmath>

namespace OleDate {

double fromDate(QDate date)
{
    // An invalid date gives 0, the "no date" value; a valid one gives whole days from the epoch,
    // so 31 December 1899 gives 1 and 29 December 1899 gives -1.
    return date.isValid() ? static_cast<double>(epoch().daysTo(date)) : 0.0;
}

double fromTime(QTime time)
{
    // The fraction of a day in milliseconds: 06:00 is 21600000 / 86400000 = 0.25.
    return time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
}

double fromDateTime(const QDateTime& dateTime)
{
    const double days = fromDate(dateTime.date());
    const double fraction = fromTime(dateTime.time());
    // For a day before the epoch the fraction is subtracted, keeping the fraction's forward
    // meaning: 29 December 1899 at 06:00 gives -1 - 0.25 = -1.25.
    return days < 0 ? days - fraction : days + fraction;
}

QDate toDate(double value)
{
    // Truncation goes toward zero, so -1.25 gives day -1 and not day -2.
    return epoch().addDays(static_cast<qint64>(std::trunc(value)));
}

QTime toTime(double value)
{
    const double fraction = std::fabs(value - std::trunc(value));
    // The fraction is taken without sign, so -1.25 gives 0.25, that is 06:00; the modulo turns a
    // fraction that rounds up to a full day into 00:00 instead of an invalid time.
    const auto ms = static_cast<int>(std::llround(fraction * 86400000.0)) % 86400000;
    return QTime::fromMSecsSinceStartOfDay(ms);
}

} // namespace OleDate
