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

    // The configuration as read at start may be missing (store server down,
    // table missing, no right to read it): read it again when it is not open.
    // Raises EDatabaseError with the server's text when it still cannot be read.
    virtual void openIfClosed() = 0;
    virtual bool hasRow() const = 0;
    virtual int controle() const = 0;

    virtual QString nome() const = 0;
    virtual QString estado() const = 0;
    virtual double codigoqor() const = 0;
};
