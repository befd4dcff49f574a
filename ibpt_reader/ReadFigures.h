// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// What the last read of the table reader met on its way, beside the records it
// returns: the figures the import checks before it lets a table replace the
// store's. Counting them changes nothing of what the reader returns.
struct ReadFigures
{
    // Records in which a conversion took its default: a tipo that is no whole
    // number, a rate that is no number, or (for the record of line 1) a
    // validity date that names no day. An empty field is no fallback.
    int recordsWithFallback = 0;
    // Data lines reported as rejected (blank tipo, wrong number of fields).
    int rejectedLines = 0;
    // Fields of the title line (line 0), split as a data line is; 0 without one.
    qsizetype titleFields = 0;
    // The last line the read went through (the one before an empty line that
    // ended the table, or the file's last line), with its field count after
    // the repair; -1 and 0 when no data line was read. A file cut inside a line
    // shows here as a last line shorter than the title.
    qsizetype lastLineIndex = -1;
    qsizetype lastLineFields = 0;

    bool operator==(const ReadFigures&) const = default;
};
