// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ScratchDatabases.h"

#include <QStringList>

// Every row of a local table exactly as the server keeps it, one line a row in
// id order: the id, the bytes of every text in hex, the integer, the bits of
// every double in hex and the date, "NULL" for a NULL. Two fills that give the
// same lines stored the same rows, column for column and bit for bit.
namespace StoredRowDump {

QStringList lines(ScratchDatabases& dbs, const QString& table);

QStringList readFile(const QString& path);

} // namespace StoredRowDump
