// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/MyRowBatch.h"

#include <cmath>
#include <stdexcept>

namespace {

// Per value in a bulk execute: one indicator byte, then the value; a text's
// length prefix takes at most nine bytes.
constexpr qsizetype kIndicatorBytes = 1;
constexpr qsizetype kTextPrefixBytes = 9;

} // namespace

MyRowBatch::MyRowBatch(QList<Type> columns)
{
    m_columns.reserve(static_cast<std::size_t>(columns.size()));
    for (const Type type : columns)
        m_columns.push_back(Column{type, {}, {}, {}, {}, {}, {}, false, {}, {}});
    if (m_columns.empty())
        throw std::logic_error("MyRowBatch needs at least one column");
}

MyRowBatch::Column& MyRowBatch::next(Type type)
{
    Column& column = m_columns[m_nextColumn];
    if (column.type != type)
        throw std::logic_error("MyRowBatch: value of the wrong type for its column");
    return column;
}

void MyRowBatch::append(Column& column, bool null)
{
    column.isNull.push_back(null ? 1 : 0);
    column.anyNull = column.anyNull || null;
    m_wireBytes += kIndicatorBytes;
    if (++m_nextColumn == m_columns.size()) {
        m_nextColumn = 0;
        ++m_rows;
    }
}

void MyRowBatch::addInt(qint32 value)
{
    Column& column = next(Type::Int);
    column.ints.push_back(value);
    m_wireBytes += sizeof(qint32);
    append(column, false);
}

void MyRowBatch::addDouble(double value)
{
    Column& column = next(Type::Double);
    const bool finite = std::isfinite(value);
    column.doubles.push_back(finite ? value : 0);
    m_wireBytes += finite ? sizeof(double) : 0;
    append(column, !finite);
}

void MyRowBatch::appendBytes(Column& column, const char* bytes, std::size_t size)
{
    column.offsets.push_back(column.text.size());
    column.lengths.push_back(static_cast<unsigned long>(size));
    column.text.append(bytes, size);
    m_wireBytes += kTextPrefixBytes + static_cast<qsizetype>(size);
}

void MyRowBatch::appendText(Column& column, QStringView value)
{
    std::string& text = column.text;
    const std::size_t start = text.size();
    const qsizetype n = value.size();
    const char16_t* chars = value.utf16();
    // Most values are plain ASCII: copied a byte a character, without the
    // encoder's set-up, three bytes of room a character and the trim after.
    qsizetype ascii = 0;
    while (ascii < n && chars[ascii] < 0x80)
        ++ascii;
    if (ascii == n) {
        text.resize(start + static_cast<std::size_t>(n));
        char* out = text.data() + start;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = static_cast<char>(chars[i]);
    } else {
        text.resize(start + static_cast<std::size_t>(m_utf8.requiredSpace(n)));
        char* end = m_utf8.appendToBuffer(text.data() + start, value);
        text.resize(static_cast<std::size_t>(end - text.data()));
    }
    column.offsets.push_back(start);
    column.lengths.push_back(static_cast<unsigned long>(text.size() - start));
    m_wireBytes += kTextPrefixBytes + static_cast<qsizetype>(text.size() - start);
}

void MyRowBatch::addText(QStringView value)
{
    Column& column = next(Type::Text);
    appendText(column, value);
    append(column, false);
}

void MyRowBatch::addUtf8(std::string_view value)
{
    Column& column = next(Type::Text);
    appendBytes(column, value.data(), value.size());
    append(column, false);
}

std::string MyRowBatch::dateText(QDate value)
{
    // Four digits of year at least, as the server writes them; Qt's ISO form
    // has none beyond 9999. Written digit by digit: QString::arg and the
    // calendar's look-ups cost more than the rest of a row together.
    int year = 0, month = 0, day = 0;
    value.getDate(&year, &month, &day);
    char buffer[24];
    char* out = buffer;
    // The width of four takes in a minus sign, which goes before the zeros.
    int width = 4;
    if (year < 0) {
        *out++ = '-';
        year = -year;
        --width;
    }
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + year % 10);
        year /= 10;
    } while (year > 0);
    for (int pad = count; pad < width; ++pad)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    *out++ = '-';
    *out++ = static_cast<char>('0' + month / 10);
    *out++ = static_cast<char>('0' + month % 10);
    *out++ = '-';
    *out++ = static_cast<char>('0' + day / 10);
    *out++ = static_cast<char>('0' + day % 10);
    return std::string(buffer, static_cast<std::size_t>(out - buffer));
}

void MyRowBatch::addDate(QDate value)
{
    Column& column = next(Type::Date);
    if (!value.isValid()) {
        addNull();
        return;
    }
    // Consecutive rows mostly carry the same date: its text is made once.
    if (value != column.lastDate) {
        column.lastDate = value;
        column.lastDateText = dateText(value);
    }
    appendBytes(column, column.lastDateText.data(), column.lastDateText.size());
    append(column, false);
}

void MyRowBatch::addNull()
{
    Column& column = m_columns[m_nextColumn];
    switch (column.type) {
    case Type::Int:
        column.ints.push_back(0);
        break;
    case Type::Double:
        column.doubles.push_back(0);
        break;
    case Type::Text:
    case Type::Date:
        column.offsets.push_back(column.text.size());
        column.lengths.push_back(0);
        break;
    }
    append(column, true);
}

void MyRowBatch::clear()
{
    // The arrays keep their capacity: the next batch is about as big.
    for (Column& column : m_columns) {
        column.ints.clear();
        column.doubles.clear();
        column.text.clear();
        column.offsets.clear();
        column.lengths.clear();
        column.isNull.clear();
        column.anyNull = false;
    }
    m_nextColumn = 0;
    m_rows = 0;
    m_wireBytes = 0;
}
