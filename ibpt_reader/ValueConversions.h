// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The conversions of the table's columns. None depends on the process locale.
namespace ValueConversions {

// A rate column. Full stops and commas are both decimal marks; all but the last
// one are dropped as digit grouping. Never fails: text that is no number gives 0,
// and then *fellBack is set (an empty or blank field is no fallback: it is how
// the format writes no value).
double ConverterNumero(QStringView text, bool* fellBack = nullptr);

// A validity column with the pattern dd/mm/yyyy ('.', '-' and '/' all separate,
// an optional time of day may follow, a trailing Z or ±hh:mm is dropped), as an
// OLE Automation date. Never fails: text that names no real day gives 0, and
// then *fellBack is set (not for an empty or blank field, nor for 0).
double ConverterData(QStringView text, bool* fellBack = nullptr);

// Column 2: a whole number in the signed 32-bit range, decimal or hexadecimal
// after "$" or "0x"; nothing when the text is no such number.
std::optional<qint32> ConverterInteiro(QStringView text);

// The message of a failed ConverterInteiro.
QString MensagemInteiroInvalido(QStringView text);

} // namespace ValueConversions
