// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The system's ANSI code page. The store's databases hold 8-bit text in it, and
// table files without a byte-order mark are written in it; on this platform it
// is Windows-1252.
namespace AnsiText {

// Encodes to Windows-1252: the text ends at its first NUL, characters the code
// page cannot hold become '?', and the result is cut to maxBytes when given.
QByteArray encode(const QString& text, qsizetype maxBytes = -1);

// Decodes Windows-1252; the five bytes the code page leaves undefined map to the
// control characters of the same number, as Windows does.
QString decode(QByteArrayView bytes);

// The round trip a value makes through an 8-bit column of the given width.
inline QString fitColumn(const QString& text, qsizetype widthBytes)
{
    return decode(encode(text, widthBytes));
}

} // namespace AnsiText
