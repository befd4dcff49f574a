// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One To entry of a mail: the display name (may be empty) and the address the
// envelope gives to the server. The header text is rendered from both, so a
// name is always quoted or encoded and never reaches the header raw.
struct MimeAddress
{
    QString displayName;
    QString address;

    bool operator==(const MimeAddress&) const = default;

    // The entries an address text and a display name give. A non-blank name
    // gives one entry for the whole text. A blank name splits the trimmed text
    // at the first of ';', ',' and '|' that occurs outside double quotes (so a
    // store can list several contacts in one EMAIL key); each piece becomes an
    // entry, a piece written "Name <address>" keeping its name. Empty pieces
    // left by a trailing separator are dropped; a text without separators, an
    // empty one included, stays one entry.
    static QList<MimeAddress> fromSettings(const QString& address, const QString& displayName);

    // The entry as the mail header shows it: "name" <address>, the name as
    // RFC 2047 encoded words when it holds anything but printable ASCII, or
    // the bare address when there is no name.
    QByteArray headerText() const;

    // Why the address cannot be used on the envelope, or empty when it can:
    // CR, LF, NUL, '<' and '>' would let a settings value end the SMTP command
    // or the address early and add lines of its own.
    static QString rejectionReason(const QString& address);
};
