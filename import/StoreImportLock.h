// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the run needs of the lock that allows one import per store database at
// a time. ImportLock takes it on the store's server; the run's fast tests put a
// stand-in here.
class StoreImportLock
{
public:
    enum class Result {
        Taken,          // it was free
        TakenAfterWait, // another import held it and has ended
        Busy,           // another import still holds it after the whole wait
    };

    virtual ~StoreImportLock() = default;

    // Waits for another copy's import at most waitSeconds(); raises
    // EDatabaseError when the server cannot be asked.
    virtual Result acquire() = 0;
    virtual void release() noexcept = 0;
    // Whether this session still holds it (asked on the server).
    virtual bool held() = 0;
    virtual int waitSeconds() const = 0;
    // The store database the lock is for, as the server names it.
    virtual QString database() const = 0;
};
