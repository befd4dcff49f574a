// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the run reads of the store configuration, read again at each use (the
// state gate reads `estado` a second time). StoreConfigurationValues reads the
// data module's row; the run's fast tests put a stand-in here.
class StoreValues
{
public:
    virtual ~StoreValues() = default;

    virtual QString nome() const = 0;
    virtual QString estado() const = 0;
    virtual double codigoqor() const = 0;
};
