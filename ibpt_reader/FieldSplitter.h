// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QStringList>
#include <QStringView>
#include <vector>

// SepararCampos: splits one line of the table into its fields. One splitter
// serves every line of a read; the fields it yields are views into the line
// (or, for a quoted field with doubled quotes, into the splitter's own buffer)
// and stay valid until the next split or until the line goes away.
class FieldSplitter
{
public:
    void split(QStringView text, QChar delimiter = u';', QChar quote = u'"');
    qsizetype count() const { return static_cast<qsizetype>(m_fields.size()); }
    QStringView field(qsizetype index) const { return m_fields[static_cast<std::size_t>(index)]; }
    QStringList fields() const;

private:
    QStringView quotedField(const char16_t*& p, const char16_t*& end, char16_t quote);

    std::vector<QStringView> m_fields;
    std::vector<char16_t> m_unquoted;
};

// The splitting as a plain function, for callers that want a list of their own.
QStringList SepararCampos(QStringView text, QChar delimiter = u';', QChar quote = u'"');
