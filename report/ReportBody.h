// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/ReportValues.h"

#include <QDateTime>
#include <QStringList>

// The 74 lines of the report's HTML text, each sent with a CR LF after it.
// The layout is the one the maker's staff are used to reading, unclosed outer
// table included; `now` gives the date and time of line 9.
QStringList reportBodyLines(const ReportValues& values, const QDateTime& now);
