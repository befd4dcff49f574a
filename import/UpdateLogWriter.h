// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What the run writes to the central update log, and the re-opening of the
// central connection it does before each write. UpdateLog does it on the
// central server; the run's fast tests put a stand-in here.
class UpdateLogWriter
{
public:
    virtual ~UpdateLogWriter() = default;

    // Closes and opens the central connection again; raises EDatabaseError
    // when the server cannot be reached.
    virtual void reopenConnection() = 0;
    // Returns the id of the run's new row, or nothing when the server gave none.
    virtual std::optional<int> insertStart(const QString& storeName, double codigoqor, const QString& localIdentity,
                                           const QDateTime& now) = 0;
    virtual void complete(int logId, double totalRecords, int lastIndex) = 0;
};
