// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/IbptRowMapping.h"
#include "platform/db/MyBulkInsert.h"

#include <functional>

class MyConnection;
class TIBPTaxRegistros;

// Fills a table of the shape of `ibpt` with the records of a table file, in
// prepared bulk executes (MyBulkInsert) that carry the rows exactly as the
// former INSERT statements stored them: texts as their Windows-1252 columns keep
// them, doubles bit for bit (a negative zero as zero, what is not a number as
// NULL), the dates, and the ids 1..N in file order when the table has the
// auto-increment `id` of the store's table.
class IbptBulkFill
{
public:
    // Zero-based index of the last row stored so far; called after every execute.
    using Progress = std::function<void(int lastStoredIndex)>;

    struct Options
    {
        // For a table nobody else uses yet: it is locked for the session, with
        // autocommit off and its keys disabled while it is filled, committed at
        // the end. Inside a transaction of the caller's this must stay off: LOCK
        // TABLES and ALTER TABLE would commit it.
        bool exclusive = true;
        // Rows per execute at most (0: the insert's own bound).
        int maxRowsPerExecute = 0;
        MyBulkInsert::Method method = MyBulkInsert::Method::ArrayBinding;
    };

    IbptBulkFill(MyConnection& local, QString table, Options options);

    // Throws EDatabaseError with the server's message when a row is refused or
    // draws a warning; the rows stored before are then the caller's to discard.
    void fill(const TIBPTaxRegistros& records, const IbptHeaderColumns& header, const Progress& progress);

private:
    bool tableHasAutoIncrementId();

    MyConnection& m_local;
    QString m_table;
    Options m_options;
};
