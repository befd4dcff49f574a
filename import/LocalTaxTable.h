// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/IbptRowMapping.h"
#include "import/TaxTableStore.h"

#include <functional>

class MyConnection;
class TIBPTax;
class TIBPTaxRegistros;

// The store's tax table `ibpt` on the local connection: makes sure `ibpt_old`
// exists and replaces the contents of `ibpt` with the records of a table file.
//
// The replacement is atomic whatever the storage engine: the rows go into a
// fresh copy of `ibpt` and a single RENAME TABLE swaps it in, so the store's
// software reads either the whole old table or the whole new one, and a failure
// at any point (a rejected row, a lost connection, a killed process) leaves the
// old contents whole. A copy left behind by a killed run is dropped by the next.
class LocalTaxTable : public TaxTableStore
{
public:
    // Zero-based index of the last row stored so far; called once per batch, the
    // last call carrying the last index. It must not use the local connection:
    // while the copy is filled the session holds it locked (LOCK TABLES), and
    // other tables are out of the session's reach until the end.
    using Progress = std::function<void(int lastStoredIndex)>;

    // The names of the working copies; the store's own tables never use them.
    static const QString kFillingCopy;
    static const QString kReplacedCopy;
    static constexpr int kDefaultBatchRows = 1000;
    static constexpr int kDefaultSwapLockWaitSeconds = 60;

    explicit LocalTaxTable(MyConnection& local);

    // Executes the store's statement for `ibpt_old`; an existing one is left as it is.
    void createOldTable() override;

    // Throws EDatabaseError with `ibpt` unchanged when anything fails before the swap.
    void replaceContents(const TIBPTax& reader, const Progress& progress) override;
    void replaceContents(const TIBPTaxRegistros& records, const IbptHeaderColumns& header, const Progress& progress);

    // Rows per INSERT statement; exposed for the benchmark that tunes it.
    void setBatchRows(int rows) { m_batchRows = rows > 0 ? rows : 1; }
    // How long the swap waits for sessions that hold `ibpt` before it gives up.
    void setSwapLockWaitSeconds(int seconds) { m_swapLockWaitSeconds = seconds > 0 ? seconds : 1; }

private:
    void dropLeftoverCopies();
    void swapIn();
    void restoreLockWait(qlonglong previous) noexcept;
    void fillCopy(const TIBPTaxRegistros& records, const IbptHeaderColumns& header, const Progress& progress);

    MyConnection& m_local;
    int m_batchRows = kDefaultBatchRows;
    int m_swapLockWaitSeconds = kDefaultSwapLockWaitSeconds;
};
