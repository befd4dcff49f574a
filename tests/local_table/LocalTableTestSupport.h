// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/IbptRowMapping.h"
#include "platform/db/MyConnection.h"
#include "tests/support/ScratchDatabases.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// Helpers of the local table tests: connections as the program makes them,
// table files written into a temporary folder, and what the server holds.
namespace LocalTableTest {

std::unique_ptr<MyConnection> localConnection(const ScratchDatabases& dbs);
std::unique_ptr<MyConnection> centralConnection(const ScratchDatabases& dbs);

// A data line with the header values of the real tables (20/01/2024 to 29/02/2024).
QString dataLine(const QString& codigo, const QString& tipo = QStringLiteral("0"),
                 const QString& descricao = QStringLiteral("Produto"));

// Data lines for the codes prefix0, prefix1, ... (count of them).
QStringList dataLines(int count, const QString& prefix = QStringLiteral("NEW"));

// Writes a table file (UTF-8 with a byte-order mark, CRLF) of a title line and
// the given data lines; returns its path.
QString writeTableFile(const QTemporaryDir& dir, const QStringList& dataLines);

// The sixteen columns of every row of a local table, in id order.
QList<IbptRow> storedRows(ScratchDatabases& dbs, const QString& table = QStringLiteral("ibpt"));

// SHOW CREATE TABLE without the AUTO_INCREMENT counter, which is data, not definition.
QString tableDefinition(ScratchDatabases& dbs, const QString& table);

QStringList tableNames(ScratchDatabases& dbs);

// Rows the tests put into `ibpt` as its "old contents".
void fillOldRows(ScratchDatabases& dbs, int count);

} // namespace LocalTableTest

void PrintTo(const IbptRow& row, std::ostream* os);
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}
void PrintTo(const IbptHeaderColumns& header, std::ostream* os);
