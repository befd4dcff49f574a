// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/StoreValues.h"

class StoreConfiguration;

// The run's store values from the data module's store configuration.
class StoreConfigurationValues : public StoreValues
{
public:
    explicit StoreConfigurationValues(StoreConfiguration& store) : m_store(store) {}

    StoreConfiguration& configuration() const { return m_store; }

    void openIfClosed() override;
    bool hasRow() const override;
    int controle() const override;
    QString nome() const override;
    QString estado() const override;
    double codigoqor() const override;

private:
    StoreConfiguration& m_store;
};
