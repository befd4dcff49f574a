// SPDX-License-Identifier: GPL-3.0-or-later
#include "TIBPTaxRegistros.h"

#include "Exception.h"

TIBPTaxRegistro& TIBPTaxRegistros::New()
{
    return m_items.emplace_back();
}

const TIBPTaxRegistro& TIBPTaxRegistros::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EArgumentOutOfRange(QStringLiteral("Argument out of range"));
    return m_items[static_cast<std::size_t>(index)];
}

void TIBPTaxRegistros::Clear()
{
    // swap with an empty deque so the memory of a large table goes back at once
    std::deque<TIBPTaxRegistro>().swap(m_items);
}
