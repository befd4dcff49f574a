// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/dump/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

JsonWriter& JsonWriter::raw(const char* text)
{
    m_buffer.append(text, static_cast<qsizetype>(std::strlen(text)));
    // Only raw checks the size, so the buffer can pass 64 KiB by one call's text before it is
    // written out.
    if (m_buffer.size() > 1 << 16)
        flush();
    return *this;
}

void JsonWriter::put(char c)
{
    m_buffer.append(c);
}

JsonWriter& JsonWriter::string(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    put('"');
    // Escaping works on UTF-8 bytes: bytes of 0x80 and above pass as they are, as JSON takes UTF-8
    // text.
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            put('\\');
            put(c);
        } else if (u < 0x20) {
            const char* named = u == '\n' ? "\\n" : u == '\r' ? "\\r" : u == '\t' ? "\\t" : nullptr;
            if (named) {
                m_buffer.append(named);
            } else {
                m_buffer.append("\\u00");
                put(hex[u >> 4]);
                put(hex[u & 0xF]);
            }
        } else {
            put(c);
        }
    }
    put('"');
    // raw("") adds nothing but runs the size check once per string rather than once per byte.
    return raw("");
}

JsonWriter& JsonWriter::number(double value)
{
    if (!std::isfinite(value))
        return raw("null");
    char text[32];
    // The longest shortest form, as in -2.2250738585072014e-308, is 24 characters, so the 32-byte
    // buffer has room for the terminator.
    const auto result = std::to_chars(text, text + sizeof text, value);
    *result.ptr = '\0';
    return raw(text);
}

void JsonWriter::flush()
{
    if (!m_buffer.isEmpty()) {
        std::fwrite(m_buffer.constData(), 1, static_cast<std::size_t>(m_buffer.size()), m_out);
        m_buffer.clear();
    }
    std::fflush(m_out);
}
