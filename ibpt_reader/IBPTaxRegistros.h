// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ibpt_reader/IBPTaxRegistro.h"

#include <memory>
#include <vector>

// The reader's records, owned by the list. Records live in fixed blocks, so a
// reference from New() or Items() stays valid while more are appended, until
// the list is cleared; a block holds many records at no per-record cost.
class TIBPTaxRegistros
{
public:
    TIBPTaxRegistro& New();
    // Raises EArgumentOutOfRange for an index outside 0..Count()-1.
    const TIBPTaxRegistro& Items(int index) const;
    const TIBPTaxRegistro& operator[](int index) const { return Items(index); }
    int Count() const { return m_count; }
    void Clear();

private:
    static constexpr int kBlockBits = 10;
    static constexpr int kBlockSize = 1 << kBlockBits;

    std::vector<std::unique_ptr<TIBPTaxRegistro[]>> m_blocks;
    int m_count = 0;
};
