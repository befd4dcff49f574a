// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/db/MyRowBatch.h"

#include <QString>
#include <QStringList>

#include <memory>

class MyConnection;

// Inserts batches of rows into one table through a prepared INSERT on the
// MariaDB client handle beneath the Qt driver. Qt's own batch execution sends
// one execute per row; the client library can bind whole arrays instead and
// send a batch in one round trip (the server's bulk execution), as fast as
// LOAD DATA and without its risks: no text is escaped, no local file is read.
// A server without bulk execution (MySQL, MariaDB before 10.2) gets a
// multi-row INSERT of kMultiRowRows rows per execute.
//
// Any failure raises EDatabaseError with the server's message; so does a
// warning, because a warning on an INSERT means a value was stored other than
// it was sent. The connection must stay open while the object lives.
class MyBulkInsert
{
public:
    enum class Method { ArrayBinding, MultiRow };

    static constexpr int kMultiRowRows = 100;
    // Bounds of one execute: a small part of the server's max_allowed_packet,
    // and never so much that it comes near the connection's read time-out.
    static constexpr int kMaxArrayRows = 10000;
    static constexpr qsizetype kMaxExecuteBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kPacketShare = 4;

    // Prepares "INSERT INTO table (columns) VALUES (...)". `method` ArrayBinding
    // uses the server's bulk execution when it has it; MultiRow never does.
    MyBulkInsert(MyConnection& connection, const QString& table, const QStringList& columns,
                 Method method = Method::ArrayBinding);
    ~MyBulkInsert();
    MyBulkInsert(const MyBulkInsert&) = delete;
    MyBulkInsert& operator=(const MyBulkInsert&) = delete;

    // Whether the server of an open connection takes array-bound executes.
    static bool serverHasBulkExecution(MyConnection& connection);

    Method method() const;
    // How much one call of insert() should carry at most.
    int maxRowsPerExecute() const;
    qsizetype maxBytesPerExecute() const;

    // Inserts every row of the batch, whose columns are those of the statement.
    void insert(const MyRowBatch& rows);

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};
