// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/RegionalFormats.h"

#include <cmath>

namespace RegionalFormats {

QString shortDate(QDate date)
{
    // An invalid date gives an empty string.
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString longTime(QTime time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString generalNumber(double v)
{
    // Whole numbers below 1e15 in size print as plain digits with no decimal part, so 3.0 gives
    // "3"; the bound keeps the cast to qint64 exact.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    // Up to 15 significant digits, then the decimal point becomes a comma: 2.5 gives "2,5".
    QString text = QString::number(v, 'g', 15);
    text.replace(u'.', u',');
    return text;
}

QString elapsed(double days)
{
    // The size is rounded to milliseconds and wrapped at one day, so 1.5 days gives 12:00:00 and
    // -0.25 gives -06:00:00.
    const qint64 ms = std::llround(std::fabs(days) * 86400000.0);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % 86400000));
    const QString text = longTime(time);
    // A difference that rounds to zero milliseconds prints without a minus sign.
    return days < 0 && ms != 0 ? QStringLiteral("-") + text : text;
}

} // namespace RegionalFormats
