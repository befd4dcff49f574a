// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/ValueConversions.h"

#include "ibpt_reader/TableText.h"
#include "platform/core/OleDate.h"

#include <QDate>
#include <QTime>
#include <QVarLengthArray>
#include <charconv>
#include <cmath>

namespace {

// Only ASCII 0 to 9: other Unicode digits, which QChar::isDigit accepts, end a number.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Full stop and comma are both marks, so "18.00" and "18,00" read the same.
bool isMark(QChar c)
{
    return c == u'.' || c == u',';
}

// Reads a run of 1..maxDigits decimal digits at pos.
std::optional<int> readDigits(QStringView text, qsizetype& pos, int maxDigits, int* digitsRead = nullptr)
{
    int value = 0;
    int n = 0;
    while (pos < text.size() && isDigit(text[pos]) && n < maxDigits) {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++n;
    }
    // A longer run fails instead of being split: with maxDigits 2, "123" reads 12, meets 3 and
    // gives nothing.
    if (n == 0 || (pos < text.size() && isDigit(text[pos])))
        return std::nullopt;
    if (digitsRead)
        *digitsRead = n;
    return value;
}

bool isDateSeparator(QChar c)
{
    return c == u'/' || c == u'-' || c == u'.';
}

QStringView dropTimeZone(QStringView t)
{
    // The zone is cut off, not applied: "10:00-03:00" and "10:00Z" both keep 10:00.
    if (!t.isEmpty() && (t.back() == u'Z' || t.back() == u'z'))
        return t.chopped(1);
    if (t.size() >= 6) {
        const QStringView z = t.last(6);
        if ((z[0] == u'+' || z[0] == u'-') && isDigit(z[1]) && isDigit(z[2]) && z[3] == u':' && isDigit(z[4]) &&
            isDigit(z[5]))
            return t.chopped(6);
    }
    return t;
}

std::optional<QTime> readTime(QStringView t, qsizetype& pos)
{
    // Reads h:mm or hh:mm with optional :ss and .f to .fff; QTime below refuses 24:00 or 10:60.
    const auto hour = readDigits(t, pos, 2);
    if (!hour || pos >= t.size() || t[pos] != u':')
        return std::nullopt;
    ++pos;
    const auto minute = readDigits(t, pos, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    int msec = 0;
    if (pos < t.size() && t[pos] == u':') {
        ++pos;
        const auto s = readDigits(t, pos, 2);
        if (!s)
            return std::nullopt;
        second = *s;
        if (pos < t.size() && t[pos] == u'.') {
            ++pos;
            int digits = 0;
            const auto ms = readDigits(t, pos, 3, &digits);
            if (!ms)
                return std::nullopt;
            // The fraction is read as written after the point: "5" is 500 ms, "05" is 50 ms.
            msec = *ms * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
        }
    }
    const QTime time(*hour, *minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// The common case of a table rate, digits with one mark and no sign or exponent
// ("18.00", "4,5"), without from_chars: with at most 15 digits the digits form
// an exact double and so does a power of ten up to 1e22, and one division of
// exact values is correctly rounded, so this gives the very same double.
std::optional<double> simpleRate(QStringView t)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // 16 characters hold at most 15 digits and one mark, so decimals never passes 15, the last
    // index of kPowers.
    if (t.size() > 16)
        return std::nullopt;
    qint64 digits = 0;
    int count = 0;
    int decimals = -1;
    for (const QChar c : t) {
        if (isDigit(c)) {
            digits = digits * 10 + (c.unicode() - u'0');
            ++count;
            if (decimals >= 0)
                ++decimals;
        } else if (isMark(c) && decimals < 0) {
            decimals = 0;
        } else {
            // A sign, an exponent, any other character or a second mark leaves the text to
            // readRate.
            return std::nullopt;
        }
    }
    if (count == 0)
        return std::nullopt;
    // With no mark decimals is -1 and the divisor 1. Example: "4,5" gives 45 / 10 = 4.5.
    return static_cast<double>(digits) / kPowers[decimals < 0 ? 0 : decimals];
}

// A rate as written, or nothing when the text is no number.
std::optional<double> readRate(QStringView t)
{
    if (const std::optional<double> simple = simpleRate(t))
        return *simple;
    // Only the last mark is decimal: "1.234,56" becomes 1234.56, and "1,234" becomes 1.234, not
    // 1234.
    qsizetype lastMark = -1;
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        if (isMark(t[i])) {
            lastMark = i;
            break;
        }
    }
    // Normalise to ASCII for from_chars: the last mark becomes '.', earlier marks
    // go, a leading '+' goes (from_chars takes only '-').
    QVarLengthArray<char, 64> ascii;
    qsizetype i = 0;
    bool negative = false;
    // t is never empty here: ConverterNumero returns before calling for empty text.
    if (t[0] == u'+' || t[0] == u'-') {
        negative = t[0] == u'-';
        i = 1;
    }
    if (negative)
        ascii.append('-');
    int digits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isDigit(c)) {
            ascii.append(static_cast<char>(c.unicode()));
            ++digits;
        } else if (isMark(c)) {
            if (i == lastMark) {
                ascii.append('.');
            }
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // A mark after the 'e' is refused: "1e2.5" gives nothing, while "1.5e-3" reads 0.0015.
    if (i < t.size()) {
        // Only an exponent may follow the mantissa, and no mark after it.
        if ((t[i] != u'e' && t[i] != u'E') || lastMark > i)
            return std::nullopt;
        ascii.append('e');
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ascii.append(static_cast<char>(t[i++].unicode()));
        int expDigits = 0;
        for (; i < t.size() && isDigit(t[i]); ++i, ++expDigits)
            ascii.append(static_cast<char>(t[i].unicode()));
        if (expDigits == 0 || i < t.size())
            return std::nullopt;
    }
    double value = 0;
    const char* end = ascii.data() + ascii.size();
    const auto result = std::from_chars(ascii.data(), end, value);
    // Out-of-range text such as "1e400" makes from_chars report an error, so it counts as no
    // number, not infinity.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A date as written, or nothing when the text names no real day.
std::optional<double> readDate(QStringView trimmed)
{
    QStringView t = dropTimeZone(trimmed);
    // Spaces left before a dropped zone, as in "10:00 Z", go too.
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);

    qsizetype pos = 0;
    // Day first only: "2024-01-02" fails here, a four-digit run being no day. Separators may
    // differ, as in 01/02-2024.
    const auto day = readDigits(t, pos, 2);
    if (!day || pos >= t.size() || !isDateSeparator(t[pos]))
        return std::nullopt;
    ++pos;
    const auto month = readDigits(t, pos, 2);
    if (!month || pos >= t.size() || !isDateSeparator(t[pos]))
        return std::nullopt;
    ++pos;
    int yearDigits = 0;
    auto year = readDigits(t, pos, 4, &yearDigits);
    // Only four or two digits make a year: "1/2/224" is refused.
    if (!year || (yearDigits != 4 && yearDigits != 2))
        return std::nullopt;
    // A two-digit year lies outside the table's form; read it in a fixed
    // window (00-49 is 20xx) so the result does not depend on today's date.
    if (yearDigits == 2)
        *year += *year < 50 ? 2000 : 1900;
    // QDate rejects days that do not exist, such as 31/02/2024.
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;

    double fraction = 0;
    if (pos < t.size()) {
        // After the year only spaces and a complete time may follow; "01/02/2024T10:00" is
        // refused.
        if (t[pos] != u' ')
            return std::nullopt;
        while (pos < t.size() && t[pos] == u' ')
            ++pos;
        const auto time = readTime(t, pos);
        if (!time || pos != t.size())
            return std::nullopt;
        fraction = OleDate::fromTime(*time);
    }
    const double days = OleDate::fromDate(date);
    // Before the OLE epoch the day count is negative but the time still counts forward in the day,
    // so the fraction moves the value away from zero: day -1 with fraction f gives -1 - f.
    return days < 0 ? days - fraction : days + fraction;
}

} // namespace

namespace ValueConversions {

double ConverterNumero(QStringView text, bool* fellBack)
{
    // Blanks are codes 0 to 32 only; an empty field is the format's no value and gives 0 without
    // setting fellBack.
    const QStringView t = TableText::trimmed(text);
    if (t.isEmpty())
        return 0;
    const std::optional<double> rate = readRate(t);
    // fellBack is only ever set, never cleared, so a flag shared by one record's calls ends true
    // if any of them fell back.
    if (!rate && fellBack)
        *fellBack = true;
    return rate.value_or(0);
}

double ConverterData(QStringView text, bool* fellBack)
{
    const QStringView t = TableText::trimmed(text);
    // Only the exact text "0" means no date; "00" fails in readDate and sets fellBack.
    if (t.isEmpty() || t == u"0")
        return 0;
    const std::optional<double> date = readDate(t);
    if (!date && fellBack)
        *fellBack = true;
    return date.value_or(0);
}

std::optional<qint32> ConverterInteiro(QStringView text)
{
    // No trimming here: " 5" fails.
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    int base = 10;
    // Hex after "$" or "0x", also after a sign: "-$FF" gives -255. "0x" without digits fails
    // below.
    if (pos < text.size() && text[pos] == u'$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // 2^31 itself passes so that "-2147483648" is accepted; the positive 2147483648 is refused
        // after the sign.
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

// The text is quoted as given, blanks included.
QString MensagemInteiroInvalido(QStringView text)
{
    return u'\'' + text.toString() + QStringLiteral("' is not a valid integer value");
}

} // namespace ValueConversions
