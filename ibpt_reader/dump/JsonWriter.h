// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

// A small streaming JSON writer in UTF-8, so a table of a million records
// is printed without first building a document tree.
class JsonWriter
{
public:
    explicit JsonWriter(std::FILE* out) : m_out(out) {}
    ~JsonWriter() { flush(); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& raw(const char* text);
    JsonWriter& string(const QString& text);
    // Shortest form that reads back as the same double; null when not finite.
    JsonWriter& number(double value);
    void flush();

private:
    void put(char c);

    std::FILE* m_out;
    QByteArray m_buffer;
};
