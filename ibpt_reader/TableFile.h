// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Reading a table file whole into memory.
namespace TableFile {

// The file's bytes; raises EFileError naming the file and the system's reason
// when it cannot be opened or read.
QByteArray readAll(const QString& fileName);

} // namespace TableFile
