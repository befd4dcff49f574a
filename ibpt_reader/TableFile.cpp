// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/TableFile.h"

#include "platform/core/Exception.h"
#include "platform/core/OsText.h"
#include "platform/os/InputFile.h"

#include <QDir>

namespace TableFile {

namespace {

EFileError fileError(const char* what, const QString& fileName, os::SystemError error)
{
    return EFileError(
        QStringLiteral("Cannot %1 file \"%2\". %3")
            .arg(QLatin1StringView(what), QDir::toNativeSeparators(fileName), OsText::fromOs(error.text())));
}

} // namespace

QByteArray readAll(const QString& fileName)
{
    // Others are denied writing while the file is open where the system can
    // refuse them; the file is read in one go right after opening either way.
    os::InputFile file;
    if (const os::SystemError error = file.open(OsText::toOs(fileName)); error.failed())
        throw fileError("open", fileName, error);
    std::int64_t expected = 0;
    if (const os::SystemError error = file.size(expected); error.failed())
        throw fileError("read", fileName, error);
    constexpr qsizetype kChunk = 1 << 16;
    QByteArray bytes;
    bytes.reserve(qsizetype(qBound<std::int64_t>(0, expected, std::int64_t(1) << 30)) + kChunk);
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + kChunk);
        std::size_t got = 0;
        const os::SystemError error = file.read(bytes.data() + used, std::size_t(kChunk), got);
        bytes.resize(used + qsizetype(got));
        if (error.failed())
            throw fileError("read", fileName, error);
        if (got == 0)
            return bytes;
    }
}

} // namespace TableFile
