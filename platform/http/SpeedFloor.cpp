// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/SpeedFloor.h"

namespace {

constexpr int kSamplesPerWindow = 64;

} // namespace

SpeedFloor::SpeedFloor(qint64 bytesPerSecond, Duration window) : m_bytesPerSecond(bytesPerSecond), m_window(window) {}

bool SpeedFloor::tooSlow(Duration elapsed, qint64 bytes)
{
    // A floor or window of zero or less turns the check off.
    if (m_bytesPerSecond <= 0 || m_window.count() <= 0)
        return false;
    // New samples are spaced at least a 64th of the window apart: a 64 s window keeps at most one
    // per second.
    if (m_samples.empty() || elapsed - m_samples.back().at >= m_window / kSamplesPerWindow)
        m_samples.push_back({elapsed, bytes});
    while (m_samples.size() > 1 && elapsed - m_samples[1].at >= m_window)
        m_samples.pop_front();
    const Sample& start = m_samples.front();
    if (elapsed - start.at < m_window)
        return false;
    // Integer comparison in bytes per millisecond: 1000 B/s over a 60000 ms span needs 60000
    // bytes.
    return (bytes - start.bytes) * 1000 < m_bytesPerSecond * (elapsed - start.at).count();
}
