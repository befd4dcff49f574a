// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

// How the bytes of a table file become text and the text becomes lines.
namespace TableText {

// Chooses the encoding by the byte-order mark (UTF-8, then UTF-16 LE, then
// UTF-16 BE; the mark is dropped) or, without one, Windows-1252, and cuts the
// text at CR LF, lone LF and lone CR. A break at the very end opens no line.
QStringList decodeLines(QByteArrayView bytes);

// Removes the characters of code 0 to 32 at both ends; unlike QString::trimmed,
// the no-break space and other Unicode blanks stay.
QStringView trimmed(QStringView text);

} // namespace TableText
