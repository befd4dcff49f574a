// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/FieldSplitter.h"

// A NUL ends the text for the splitter wherever it stands. Rather than search
// each line for one first, every scan below stops at a NUL and makes it the end.
void FieldSplitter::split(QStringView text, QChar delimiter, QChar quote)
{
    m_fields.clear();
    m_unquoted.clear();
    // Unquoted content never outgrows the text, so views into the buffer stay put.
    if (m_unquoted.capacity() < static_cast<std::size_t>(text.size()))
        m_unquoted.reserve(static_cast<std::size_t>(text.size()));

    const char16_t delim = delimiter.unicode();
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end && *p != 0) {
        if (*p == quote.unicode()) {
            m_fields.push_back(quotedField(p, end, quote.unicode()));
        } else {
            const char16_t* start = p;
            while (p < end && *p != delim && *p != 0)
                ++p;
            if (p < end && *p == 0)
                end = p;
            m_fields.emplace_back(start, p - start);
        }
        if (p < end && *p == delim) {
            // Only the character right after the delimiter decides the empty last field:
            // "a;" ends with one, "a; " does not, because the blanks are skipped below.
            if (p + 1 == end || p[1] == 0)
                m_fields.emplace_back();
            ++p;
            while (p < end && *p >= 1 && *p <= 32)
                ++p;
        }
        // Anything else here follows a closing quote and starts the next field.
    }
}

// Reads the quoted field whose opening quote is at p; leaves p right after the
// closing quote, or at the end when the quote is never closed.
QStringView FieldSplitter::quotedField(const char16_t*& p, const char16_t*& end, char16_t quote)
{
    const char16_t* start = ++p;
    const char16_t* segment = start;
    const std::size_t firstCopied = m_unquoted.size();
    bool copied = false;
    for (;;) {
        while (p < end && *p != quote && *p != 0)
            ++p;
        if (p == end || *p == 0) {
            end = p; // unterminated: the field takes the rest
            break;
        }
        if (p + 1 < end && p[1] == quote) {
            // A pair stands for one quote: keep the text up to and including the first of the two.
            m_unquoted.insert(m_unquoted.end(), segment, p + 1);
            p += 2;
            segment = p;
            copied = true;
            continue;
        }
        break; // closing quote at p
    }
    const char16_t* contentEnd = p;
    if (p < end)
        ++p; // past the closing quote
    if (!copied)
        return QStringView(start, contentEnd - start);
    m_unquoted.insert(m_unquoted.end(), segment, contentEnd);
    return QStringView(m_unquoted.data() + firstCopied, static_cast<qsizetype>(m_unquoted.size() - firstCopied));
}

QStringList FieldSplitter::fields() const
{
    QStringList list;
    list.reserve(count());
    for (const QStringView f : m_fields)
        list.append(f.toString());
    return list;
}

QStringList SepararCampos(QStringView text, QChar delimiter, QChar quote)
{
    FieldSplitter splitter;
    splitter.split(text, delimiter, quote);
    return splitter.fields();
}
