// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/BuiltInValues.h"

#include "BuiltInValuesData.h"

#include <cstddef>

namespace {

// Mirrors the scrambling done by the build (cmake/BuiltInValues.cmake).
template <std::size_t N> QString unscramble(const unsigned char (&data)[N])
{
    QByteArray bytes;
    // The last element is the generator's terminator, not part of the value.
    for (std::size_t k = 0; k + 1 < N; ++k)
        bytes.append(static_cast<char>(data[k] ^ ((0x5A + k * 29) & 0xFF)));
    return QString::fromUtf8(bytes);
}

} // namespace

BuiltInValues BuiltInValues::compiled()
{
    BuiltInValues v;
    v.centralDbUser = QString::fromUtf8(BuiltInData::kCentralDbUser);
    v.centralDbPassword = unscramble(BuiltInData::kCentralDbPassword);
    v.localDbUser = QString::fromUtf8(BuiltInData::kLocalDbUser);
    v.localDbPassword = unscramble(BuiltInData::kLocalDbPassword);
    v.downloadUrl = QString::fromUtf8(BuiltInData::kDownloadUrl);
    v.smtpHost = QString::fromUtf8(BuiltInData::kSmtpHost);
    v.mailFrom = QString::fromUtf8(BuiltInData::kMailFrom);
    v.mailReportTo = QString::fromUtf8(BuiltInData::kMailReportTo);
    v.smtpPassword = unscramble(BuiltInData::kSmtpPassword);
    return v;
}
