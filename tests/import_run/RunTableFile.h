// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Table files for the run's tests, as the maker's web server serves them
// (Windows-1252, CRLF): the header line and n records valid to 31/03/2025.
QByteArray tableFile(int records, const QString& version = QStringLiteral("25.1.B"));
QByteArray dataLine(const QString& code, int tipo, const QString& description);
