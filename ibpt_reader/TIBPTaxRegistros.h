// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TIBPTaxRegistro.h"

#include <deque>

// The reader's records, owned by the list. A deque keeps every record at its
// address while more are appended, so a reference from New() or Items() stays
// valid until the list is cleared.
class TIBPTaxRegistros
{
public:
    TIBPTaxRegistro& New();
    // Raises EArgumentOutOfRange for an index outside 0..Count()-1.
    const TIBPTaxRegistro& Items(int index) const;
    const TIBPTaxRegistro& operator[](int index) const { return Items(index); }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear();

private:
    std::deque<TIBPTaxRegistro> m_items;
};
