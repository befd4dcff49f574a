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

// Opens the data module's configuration only when it is not already open, so a configuration that
// is open is not read again; the getters below read it at each call.
void StoreConfigurationValues::openIfClosed()
{
    if (!m_store.isOpen())
        m_store.open();
}

bool StoreConfigurationValues::hasRow() const
{
    return m_store.hasRow();
}

int StoreConfigurationValues::controle() const
{
    return m_store.controle();
}
