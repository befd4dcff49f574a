// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/TableFile.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFile>

namespace TableFile {

QByteArray readAll(const QString& fileName)
{
    // Other processes cannot be kept from writing on this platform; the file
    // is read in one go right after opening, which keeps that window short.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return bytes;
}

} // namespace TableFile
