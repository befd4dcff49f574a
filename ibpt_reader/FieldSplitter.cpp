// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldSplitter.h"

void FieldSplitter::split(QStringView text, QChar delimiter, QChar quote)
{
    m_fields.clear();
    m_unquoted.clear();
    // A NUL ends the text for the splitter, wherever it stands.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text = text.first(nul);
    const qsizetype size = text.size();
    // Unquoted content never outgrows the text, so views into the buffer stay put.
    if (m_unquoted.capacity() < static_cast<std::size_t>(size))
        m_unquoted.reserve(static_cast<std::size_t>(size));

    qsizetype pos = 0;
    while (pos < size) {
        if (text[pos] == quote) {
            m_fields.push_back(quotedField(text, pos, quote));
        } else {
            qsizetype end = text.indexOf(delimiter, pos);
            if (end < 0)
                end = size;
            m_fields.push_back(text.sliced(pos, end - pos));
            pos = end;
        }
        if (pos < size && text[pos] == delimiter) {
            // Only the character right after the delimiter decides the empty last field:
            // "a;" ends with one, "a; " does not, because the blanks are skipped below.
            if (pos == size - 1)
                m_fields.emplace_back();
            ++pos;
            while (pos < size && text[pos].unicode() >= 1 && text[pos].unicode() <= 32)
                ++pos;
        }
        // Anything else here follows a closing quote and starts the next field.
    }
}

// Reads the quoted field whose opening quote is at pos; leaves pos right after
// the closing quote, or at the end when the quote is never closed.
QStringView FieldSplitter::quotedField(QStringView text, qsizetype& pos, QChar quote)
{
    const qsizetype size = text.size();
    const qsizetype start = pos + 1;
    qsizetype segment = start;
    const std::size_t firstCopied = m_unquoted.size();
    bool copied = false;
    qsizetype end = size;
    qsizetype next = size;
    for (qsizetype q = text.indexOf(quote, start); q >= 0; q = text.indexOf(quote, q + 2)) {
        if (q + 1 < size && text[q + 1] == quote) {
            // A pair stands for one quote: keep the text up to and including the first of the two.
            m_unquoted.insert(m_unquoted.end(), text.begin() + segment, text.begin() + q + 1);
            segment = q + 2;
            copied = true;
            continue;
        }
        end = q;
        next = q + 1;
        break;
    }
    pos = next;
    if (!copied)
        return text.sliced(start, end - start);
    if (segment < end)
        m_unquoted.insert(m_unquoted.end(), text.begin() + segment, text.begin() + end);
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
