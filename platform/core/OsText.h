// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

// Text crossing into and out of the operating-system layer, which takes and
// gives UTF-8 on both systems.
namespace OsText {

inline std::string toOs(const QString& text)
{
    return text.toUtf8().toStdString();
}

inline QString fromOs(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace OsText
