// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <chrono>
#include <deque>

// Tells when a transfer has been slower than a floor for a whole window: the
// bytes that came since a moment at least `window` ago are fewer than the floor
// asks for that time.
// libcurl has such a check (CURLOPT_LOW_SPEED_*), but it ends the transfer
// with the same code as its other time-outs; with our own the run can name
// the limit that was reached.
class SpeedFloor
{
public:
    using Duration = std::chrono::milliseconds;

    SpeedFloor(qint64 bytesPerSecond, Duration window);

    // `elapsed` since the connection was made, `bytes` received since then;
    // true once a whole window brought too little.
    bool tooSlow(Duration elapsed, qint64 bytes);

private:
    struct Sample
    {
        Duration at;
        qint64 bytes;
    };

    qint64 m_bytesPerSecond;
    Duration m_window;
    // The newest sample at least a window old heads the list; later ones follow
    // at a spacing of a small part of the window, so the list stays short
    // however often the transfer reports.
    std::deque<Sample> m_samples;
};
