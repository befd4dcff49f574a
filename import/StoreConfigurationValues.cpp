// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/StoreConfigurationValues.h"

#include "data_module/StoreConfiguration.h"

QString StoreConfigurationValues::nome() const
{
    return m_store.nome();
}

QString StoreConfigurationValues::estado() const
{
    return m_store.estado();
}

double StoreConfigurationValues::codigoqor() const
{
    return m_store.codigoqor();
}
