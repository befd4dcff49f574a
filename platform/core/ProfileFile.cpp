// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/ProfileFile.h"

#include "platform/core/AnsiText.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

// The byte order mark picks the decoder and is cut off before decoding; a file without one of
// these three marks is decoded by AnsiText::decode.
QString decodeFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return AnsiText::decode(bytes);
}

QString unquote(QString value)
{
    // One pair is removed only when both ends hold the same quote character, so "a' stays as it
    // is, and a single " is kept because it is shorter than two characters.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

ProfileFile::ProfileFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened leaves no sections, so every later read gives its default.
    if (file.open(QIODevice::ReadOnly))
        parse(decodeFile(file.readAll()));
}

void ProfileFile::parse(const QString& text)
{
    Section* current = nullptr;
    // CR LF is tried before a lone LF or CR, so a Windows line end splits once; any empty lines
    // from mixed endings are skipped below anyway.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Only a ';' at the start of a trimmed line makes a comment; a ';' later in the line stays
        // part of the value.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A '[' without its ']' starts no section: the line is read as a key
        // line of the section before it, as the system's functions read it.
        const qsizetype close = line.startsWith(u'[') ? line.lastIndexOf(u']') : -1;
        // The name is the trimmed text between the first '[' and the last ']', and anything after
        // that ']' is dropped; "[]" makes a section with an empty name, and a repeated name
        // appends another section.
        if (close > 0) {
            m_sections.append({line.mid(1, close - 1).trimmed(), {}});
            current = &m_sections.back();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Key lines before any section, and lines without '=', are dropped; the key ends at the
        // first '=', so "a=b=c" stores key a with value b=c.
        if (current == nullptr || equals < 0)
            continue;
        current->entries.append({line.left(equals).trimmed(), unquote(line.mid(equals + 1).trimmed())});
    }
}

QString ProfileFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    for (const Section& s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        // Only the first section of that name counts, as with the system's functions.
        for (const Entry& e : s.entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value.left(kMaxValueLength);
        }
        // The first section of the matching name decides even when it lacks the key: a later
        // section of the same name is never searched.
        return defaultValue;
    }
    return defaultValue;
}

int ProfileFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    // An absent key comes back as an empty string, which toInteger refuses, so the default is
    // returned.
    return toInteger(readString(section, key), defaultValue);
}

int ProfileFile::toInteger(const QString& text, int defaultValue)
{
    QString t = text.trimmed();
    bool negative = false;
    // One leading sign is taken off and remembered; a second sign is refused by the checks below.
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    bool ok = false;
    qulonglong magnitude = 0;
    if (t.startsWith(u'$')) {
        magnitude = t.mid(1).toULongLong(&ok, 16);
        // The conversion would take a sign of its own after the prefix, so "$-1" and "-0x+5" are
        // refused here.
        ok = ok && !t.mid(1).startsWith(u'+') && !t.mid(1).startsWith(u'-');
        // Only values that fit 32 bits pass: $FFFFFFFF is accepted and $100000000 gives the
        // default.
        ok = ok && magnitude <= 0xFFFFFFFFull;
    } else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        magnitude = t.mid(2).toULongLong(&ok, 16);
        ok = ok && !t.mid(2).startsWith(u'+') && !t.mid(2).startsWith(u'-');
        ok = ok && magnitude <= 0xFFFFFFFFull;
    } else {
        // Decimal text must be ASCII digits only, so "1 2", "12a" or digits of other scripts give
        // the default before any conversion.
        ok =
            !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
        if (ok)
            magnitude = t.toULongLong(&ok, 10);
        // The negative limit is one larger, so "-2147483648" is accepted while "2147483648" gives
        // the default.
        const qulonglong limit =
            negative ? qulonglong(std::numeric_limits<int>::max()) + 1 : qulonglong(std::numeric_limits<int>::max());
        ok = ok && magnitude <= limit;
        if (ok)
            return negative ? int(-qlonglong(magnitude)) : int(magnitude);
        return defaultValue;
    }
    if (!ok)
        return defaultValue;
    // Hexadecimal texts name the 32 bits directly, so $FFFFFFFF is -1.
    const int value = static_cast<int>(static_cast<quint32>(magnitude));
    // A leading minus negates the 32-bit value: "-$1" gives -1 and "-$FFFFFFFF" gives 1.
    return negative ? -value : value;
}
