// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// The regional settings of a Brazilian Windows installation, which the store's
// software expects in text columns and which the run shows on screen. Fixed
// here rather than taken from the process locale, so a machine set otherwise
// still writes the same texts.
namespace RegionalFormats {

QString shortDate(QDate date);   // dd/MM/yyyy
QString longTime(QTime time);    // HH:mm:ss
QString generalNumber(double v); // integral values as plain digits, otherwise shortest round-trip, comma decimal

// A time difference in days (OLE form) in the long time format; negative
// differences (a run across midnight) keep a leading minus sign.
QString elapsed(double days);

} // namespace RegionalFormats
