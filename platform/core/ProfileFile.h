// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// Reads a Windows profile (INI) file the way the operating system's profile
// functions do: section and key names match without regard to case, the first
// matching section and key win, blanks around names and values are ignored,
// one pair of surrounding double or single quotes is removed from a value,
// there are no inline comments, and a value is cut to 2047 characters. A
// missing file or key gives the default. Written by hand because the INI
// readers at hand differ on exactly these points (escapes, comments, case).
class ProfileFile
{
public:
    static constexpr qsizetype kMaxValueLength = 2047;

    explicit ProfileFile(const QString& path);

    QString readString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;

    // Decimal, or hexadecimal after "0x" (any case) or "$"; anything else, and
    // an absent key, gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue = 0) const;

    static int toInteger(const QString& text, int defaultValue);

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };
    void parse(const QString& text);

    QList<Section> m_sections;
};
