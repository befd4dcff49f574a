// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/UpdateLogWriter.h"

#include <QDateTime>
#include <QString>

class MyConnection;

// The run's row in the central `ibptatualizado`: inserted when the run starts,
// completed with the counts when the local table has been refilled. A row whose
// `inicio` and `final` stay empty marks a run that did not complete.
class UpdateLog : public UpdateLogWriter
{
public:
    static constexpr int kFilialWidth = 50;
    static constexpr int kLocalWidth = 100;
    static constexpr int kCountWidth = 15;

    explicit UpdateLog(MyConnection& central);

    void reopenConnection() override;

    // Returns the id the server gave the new row (the run's LogId); nothing
    // when it gave none (a table whose `id` is not assigned by the server).
    std::optional<int> insertStart(const QString& storeName, double codigoqor, const QString& localIdentity,
                                   const QDateTime& now) override;

    // Sets `inicio` to totalRecords and `final` to lastIndex + 1. When no row has
    // logId, a new row with only these two columns is inserted, so the counts are
    // never lost.
    void complete(int logId, double totalRecords, int lastIndex) override;

private:
    MyConnection& m_central;
};
