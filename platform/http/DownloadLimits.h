// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <chrono>

// The bounds of one download. Nobody watches the store's machine, so every way
// a web server can hold the run (silence, a drip, an endless body) ends at one
// of these; tests pass small values so each case takes seconds.
struct DownloadLimits
{
    // Each network wait: connecting (name lookup included), and each wait for
    // the next byte. A silent server is abandoned after this.
    static constexpr std::chrono::milliseconds kWaitLimit{90'000};
    // A server that keeps the connection alive with a drip defeats the wait
    // limit; a transfer that brings fewer than this many bytes per second over
    // a whole window is abandoned. A real table is about 2 MB: at the floor it
    // would take over half an hour, so nothing that slow can finish in the
    // overall limit anyway, and the floor only says so sooner. Any working link
    // (even a weak mobile one) is many times faster.
    static constexpr qint64 kSpeedFloorBytesPerSecond = 1024;
    // As long as the wait limit, so a drip is given up as soon as a silence.
    static constexpr std::chrono::milliseconds kSpeedFloorWindow{90'000};
    // The whole download, redirects included: a 2 MB table still arrives
    // over a link of 4 KB/s, and the store's machine is not held for longer.
    static constexpr std::chrono::milliseconds kOverallLimit{10 * 60'000};
    // A real table is about 2 MB; a body beyond this is a broken server, not a table.
    static constexpr qint64 kMaxBodyBytes = qint64(64) * 1024 * 1024;

    std::chrono::milliseconds wait = kWaitLimit;
    qint64 speedFloorBytesPerSecond = kSpeedFloorBytesPerSecond;
    std::chrono::milliseconds speedFloorWindow = kSpeedFloorWindow;
    std::chrono::milliseconds overall = kOverallLimit;
    qint64 maxBodyBytes = kMaxBodyBytes;
};
