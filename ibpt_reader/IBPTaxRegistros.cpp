// SPDX-License-Identifier: GPL-3.0-or-later
#include "ibpt_reader/IBPTaxRegistros.h"

#include "platform/core/Exception.h"

TIBPTaxRegistro& TIBPTaxRegistros::New()
{
    const int slot = m_count & (kBlockSize - 1);
    if (slot == 0)
        m_blocks.push_back(std::make_unique<TIBPTaxRegistro[]>(kBlockSize));
    ++m_count;
    // Slots past Count() are only ever default records, so this one is new.
    return m_blocks.back()[slot];
}

const TIBPTaxRegistro& TIBPTaxRegistros::Items(int index) const
{
    if (index < 0 || index >= m_count)
        throw EArgumentOutOfRange(QStringLiteral("Argument out of range"));
    return m_blocks[static_cast<std::size_t>(index >> kBlockBits)][index & (kBlockSize - 1)];
}

void TIBPTaxRegistros::Clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_count = 0;
}
