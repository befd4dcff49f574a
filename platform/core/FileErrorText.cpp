// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/FileErrorText.h"

#include "platform/core/OsText.h"

#include <QDir>

QString fileErrorText(os::SystemError error, const QString& path)
{
    // The CR LF pair puts the bracketed path on a second line, and native separators turn C:/a/b
    // into C:\a\b on Windows.
    return OsText::fromOs(error.text()) + QStringLiteral("\r\n[") + QDir::toNativeSeparators(path) + u']';
}
