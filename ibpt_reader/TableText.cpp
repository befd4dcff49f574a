// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableText.h"

#include "AnsiText.h"

#include <QStringDecoder>

namespace {

// Cuts text into lines without decoding them; `onLine(begin, end)` receives each
// line as offsets. Works on bytes and on UTF-16 code units alike because CR
// and LF never occur inside a multi-unit character of UTF-8 or UTF-16.
template <typename Unit, typename OnLine>
void cutLines(const Unit* data, qsizetype size, OnLine&& onLine)
{
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const Unit c = data[i];
        if (c == Unit('\n') || c == Unit('\r')) {
            onLine(start, i);
            i += (c == Unit('\r') && i + 1 < size && data[i + 1] == Unit('\n')) ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < size)
        onLine(start, size);
}

template <typename Unit>
qsizetype countLines(const Unit* data, qsizetype size)
{
    qsizetype count = 0;
    cutLines(data, size, [&count](qsizetype, qsizetype) { ++count; });
    return count;
}

QStringList cutDecoded(QStringView text)
{
    QStringList lines;
    lines.reserve(countLines(text.utf16(), text.size()));
    cutLines(text.utf16(), text.size(),
             [&](qsizetype b, qsizetype e) { lines.append(text.sliced(b, e - b).toString()); });
    return lines;
}

QStringList decodeUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return cutDecoded(text);
}

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < static_cast<qsizetype>(mark.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char m : mark) {
        if (static_cast<unsigned char>(bytes[i++]) != m)
            return false;
    }
    return true;
}

} // namespace

namespace TableText {

QStringList decodeLines(QByteArrayView bytes)
{
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        // Cut first, then decode each line into its own string: no copy of the whole text.
        const QByteArrayView text = bytes.sliced(3);
        QStringList lines;
        lines.reserve(countLines(text.data(), text.size()));
        cutLines(text.data(), text.size(),
                 [&](qsizetype b, qsizetype e) { lines.append(QString::fromUtf8(text.sliced(b, e - b))); });
        return lines;
    }
    if (startsWith(bytes, {0xFF, 0xFE}))
        return decodeUtf16(bytes.sliced(2), QStringDecoder::Utf16LE);
    if (startsWith(bytes, {0xFE, 0xFF}))
        return decodeUtf16(bytes.sliced(2), QStringDecoder::Utf16BE);

    // No mark: the system's ANSI code page, Windows-1252 here. UTF-8 without a
    // mark lands here as well, on purpose.
    QStringList lines;
    lines.reserve(countLines(bytes.data(), bytes.size()));
    cutLines(bytes.data(), bytes.size(),
             [&](qsizetype b, qsizetype e) { lines.append(AnsiText::decode(bytes.sliced(b, e - b))); });
    return lines;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace TableText
