// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ibpt_reader/ReadFigures.h"
#include "import/StoreTableFigures.h"
#include "platform/core/Exception.h"

#include <QString>

class TIBPTax;

// A table file the check refused; the message names the rule and its figures.
class ETableRefused : public Exception
{
public:
    using Exception::Exception;
};

// The check a table file must pass before it may replace the store's `ibpt`.
// A table that breaks a rule is refused whole, with a message that names the
// rule and its figures; the store keeps the table it has.
class TableCheck
{
public:
    // More than this share of records with a fallback means the file is not a table.
    static constexpr double kMaxFallbackShare = 0.01;
    // A table may shrink, but not to less than half of a store table this large.
    static constexpr qint64 kShrinkCheckRows = 1000;

    enum class Rule {
        None,          // the table may replace the store's
        NoRecord,      // no usable record
        CutLastLine,   // the last line has fewer fields than the title line
        Fallbacks,     // too many records with a fallback
        NoValidityEnd, // VigenciaFim names no day
        NotNewer,      // VigenciaFim not after the store's earliest datavenc
        Shrunk,        // fewer than half the store's rows
    };

    // The reader's side: what the file gave.
    struct Table
    {
        QString file;
        int records = 0;
        double vigenciaFim = 0; // OLE date
        ReadFigures figures;

        static Table of(const TIBPTax& reader, const QString& file);
    };

    struct Verdict
    {
        Rule rule = Rule::None;
        QString message; // empty when the table passes

        bool refused() const { return rule != Rule::None; }
    };

    static Verdict judge(const Table& table, const StoreTableFigures& store);
};
