// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class TIBPTax;

// What the run does with the store's tax table: make sure `ibpt_old` exists
// and replace the contents of `ibpt` with the reader's records, telling the
// index of the last row stored as it goes. LocalTaxTable does it on the local
// connection; the run's fast tests put a stand-in here.
class TaxTableStore
{
public:
    using Progress = std::function<void(int lastStoredIndex)>;

    virtual ~TaxTableStore() = default;

    virtual void createOldTable() = 0;
    // Raises EDatabaseError; `ibpt` is then as it was.
    virtual void replaceContents(const TIBPTax& reader, const Progress& progress) = 0;
};
