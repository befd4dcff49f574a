// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Header text for the mail (RFC 5322 with RFC 2047 encoded words).
namespace MimeHeader {

// True when the text can stand in a header as it is: printable ASCII only.
bool isPlainAscii(const QString& text);

// The text as RFC 2047 encoded words, Q encoding, UTF-8, each word at most 75
// characters and holding whole characters, words separated by a folding
// CRLF SP so that no header line grows past the line limit.
QByteArray encodedWords(const QString& text);

// Unstructured header text (Subject): plain when it can be, encoded otherwise.
QByteArray unstructured(const QString& text);

// A display name as a quoted string, or as encoded words when it holds
// anything but printable ASCII (control characters included).
QByteArray phrase(const QString& displayName);

} // namespace MimeHeader
