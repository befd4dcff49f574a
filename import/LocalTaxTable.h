// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/BusyRetry.h"
#include "import/IbptRowMapping.h"
#include "import/TaxTableStore.h"
#include "platform/db/MyBulkInsert.h"

#include <functional>

class IbptDependents;
class MyConnection;
class TIBPTax;
class TIBPTaxRegistros;

// The store's tax table `ibpt` on the local connection: makes sure `ibpt_old`
// exists and replaces the contents of `ibpt` with the records of a table file.
//
// The replacement is atomic, and it keeps what the store built on the table:
// - A plain table (no trigger, no foreign key either way) gets a fresh copy,
//   filled, and a single RENAME TABLE swaps it in; a failure at any point (a
//   rejected row, a lost connection, a killed process) leaves the old contents
//   whole, and a copy left behind by a killed run is dropped by the next.
// - An InnoDB table with triggers or foreign keys is replaced in place, in one
//   transaction (DELETE, inserts, COMMIT), since a copy would lose them and a
//   key of another table would follow the old table away. Readers see the old
//   rows until the commit; a failure rolls everything back.
// - Another engine with a trigger cannot do either safely: refused before
//   anything changes, naming the trigger.
// No store reader waits more than a couple of seconds behind the replacement:
// see BusyRetry.
class LocalTaxTable : public TaxTableStore
{
public:
    // Zero-based index of the last row stored so far; called once per batch, the
    // last call carrying the last index. It must not use the local connection:
    // while a copy is filled the session holds it locked (LOCK TABLES), and
    // other tables are out of the session's reach until the end.
    using Progress = std::function<void(int lastStoredIndex)>;
    using Log = std::function<void(const QString&)>;

    // The names of the working copies; the store's own tables never use them.
    static const QString kFillingCopy;
    static const QString kReplacedCopy;
    static constexpr int kDefaultBatchRows = MyBulkInsert::kMaxArrayRows;
    // Each wait for another session's lock on `ibpt` (and so the longest a
    // reader queues behind the replacement).
    static constexpr int kLockWaitSeconds = 2;
    // The pause between two tries, which lets the queued readers through.
    static constexpr int kBusyPauseMs = 1000;
    // How long the replacement keeps trying before the run ends with the old table.
    static constexpr int kBusyLimitSeconds = 300;

    explicit LocalTaxTable(MyConnection& local, Log log = {});

    // Executes the store's statement for `ibpt_old`; an existing one is left as it is.
    void createOldTable() override;

    // Throws with `ibpt` unchanged (contents, definition, triggers and keys)
    // when anything fails.
    void replaceContents(const TIBPTax& reader, const Progress& progress) override;
    void replaceContents(const TIBPTaxRegistros& records, const IbptHeaderColumns& header, const Progress& progress);

    // Rows per execute at most; exposed for the benchmark that tunes it.
    void setBatchRows(int rows) { m_batchRows = rows > 0 ? rows : 1; }
    // The waits and the pause between tries; tests make them short.
    void setBusyLimits(const BusyRetry::Limits& limits) { m_limits = limits; }
    void setPause(BusyRetry::Pause pause) { m_pause = std::move(pause); }
    // MultiRow fills as for a server without bulk execution (tests, benchmark).
    void setFillMethod(MyBulkInsert::Method method) { m_fillMethod = method; }

private:
    void replaceByCopy(BusyRetry& busy, const TIBPTaxRegistros& records, const IbptHeaderColumns& header,
                       const Progress& progress);
    void replaceInPlace(BusyRetry& busy, const IbptDependents& dependents, const TIBPTaxRegistros& records,
                        const IbptHeaderColumns& header, const Progress& progress);
    void refuseCascades(const IbptDependents& dependents);
    void dropLeftoverCopies();
    void dropQuietly(const QString& table, const QString& why) noexcept;
    void fill(const QString& target, bool mayLockTables, const TIBPTaxRegistros& records,
              const IbptHeaderColumns& header, const Progress& progress);
    void log(const QString& line) const;

    MyConnection& m_local;
    Log m_log;
    int m_batchRows = kDefaultBatchRows;
    MyBulkInsert::Method m_fillMethod = MyBulkInsert::Method::ArrayBinding;
    BusyRetry::Limits m_limits{kLockWaitSeconds, kBusyPauseMs, kBusyLimitSeconds};
    BusyRetry::Pause m_pause;
};
