// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringEncoder>

#include <string>
#include <string_view>
#include <vector>

// Rows waiting to be inserted by MyBulkInsert, kept column by column in the
// arrays the client library's array binding reads, so that binding a batch of
// ten thousand rows costs no copy and no escaping. Rows are added value by
// value, left to right; a row is complete after its last column.
class MyRowBatch
{
public:
    enum class Type { Int, Double, Text, Date };

    explicit MyRowBatch(QList<Type> columns);

    void addInt(qint32 value);
    // The server cannot hold a NaN or an infinity: they are stored as NULL.
    void addDouble(double value);
    // Sent as UTF-8, the character set the Qt driver gives its connections.
    void addText(QStringView value);
    // A text already in UTF-8, such as a value every row repeats, encoded once.
    void addUtf8(std::string_view value);
    // An invalid date is stored as NULL. Sent as its ISO text, which the
    // server reads as a DATE literal, the way the date columns were always written.
    void addDate(QDate value);
    void addNull();

    // The text a date is sent as: YYYY-MM-DD, with at least four digits of year.
    static std::string dateText(QDate value);

    int rowCount() const { return m_rows; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    // What the rows take in a bulk execute on the wire, a little over rather than under.
    qsizetype wireBytes() const { return m_wireBytes; }
    void clear();

    // One column's values, row by row; `isNull` marks the NULLs. Texts and
    // dates are kept as text.
    struct Column
    {
        Type type;
        std::vector<qint32> ints;
        std::vector<double> doubles;
        std::string text;                   // the texts back to back
        std::vector<std::size_t> offsets;   // where each row's text starts in `text`
        std::vector<unsigned long> lengths; // its length in bytes
        std::vector<char> isNull;
        bool anyNull = false;
        QDate lastDate; // the last date added and its text, for a date repeated row after row
        std::string lastDateText;
    };
    const Column& column(int index) const { return m_columns[static_cast<std::size_t>(index)]; }

private:
    Column& next(Type type);
    void appendText(Column& column, QStringView value);
    void appendBytes(Column& column, const char* bytes, std::size_t size);
    void append(Column& column, bool null);

    std::vector<Column> m_columns;
    std::size_t m_nextColumn = 0;
    int m_rows = 0;
    qsizetype m_wireBytes = 0;
    // Stateless: every value is encoded on its own.
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};
