// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/TableText.h"

#include "platform/core/AnsiText.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

// Cuts text into lines without decoding them; `onLine(begin, end)` receives each
// line as offsets. Works on bytes and on UTF-16 code units alike because CR
// and LF never occur inside a multi-unit character of UTF-8 or UTF-16.
template <typename Unit, typename OnLine> void cutLines(const Unit* data, qsizetype size, OnLine&& onLine)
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

// The same for bytes, with memchr finding the next CR and the next LF: table
// files are large and their lines long, so the library's vector search pays.
template <typename OnLine> void cutByteLines(const char* data, qsizetype size, OnLine&& onLine)
{
    if (size == 0)
        return; // data may be null then, which memchr must not see
    const char* end = data + size;
    auto find = [end](const char* from, char c) {
        const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return at ? static_cast<const char*>(at) : end;
    };
    const char* start = data;
    const char* nextCr = find(data, '\r');
    const char* nextLf = find(data, '\n');
    while (start < end) {
        const char* brk = std::min(nextCr, nextLf);
        onLine(start - data, brk - data);
        if (brk == end)
            break;
        start = brk + ((brk == nextCr && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
        if (nextCr < start)
            nextCr = find(start, '\r');
        if (nextLf < start)
            nextLf = find(start, '\n');
    }
}

template <typename Unit> qsizetype countLines(const Unit* data, qsizetype size)
{
    qsizetype count = 0;
    cutLines(data, size, [&count](qsizetype, qsizetype) { ++count; });
    return count;
}

qsizetype countByteLines(const char* data, qsizetype size)
{
    qsizetype count = 0;
    cutByteLines(data, size, [&count](qsizetype, qsizetype) { ++count; });
    return count;
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; most lines have none of
// those and take Qt's vectorised Latin-1 path.
QString decodeWindows1252(QByteArrayView line)
{
    bool special = false;
    for (const char b : line)
        special |= static_cast<unsigned char>(static_cast<unsigned char>(b) - 0x80) < 0x20;
    return special ? AnsiText::decode(line) : QString::fromLatin1(line);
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
        lines.reserve(countByteLines(text.data(), text.size()));
        cutByteLines(text.data(), text.size(),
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
    lines.reserve(countByteLines(bytes.data(), bytes.size()));
    cutByteLines(bytes.data(), bytes.size(),
                 [&](qsizetype b, qsizetype e) { lines.append(decodeWindows1252(bytes.sliced(b, e - b))); });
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
