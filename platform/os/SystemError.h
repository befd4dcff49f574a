// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace os {

// The error of a failed system call as the system numbers it: errno on Linux,
// GetLastError() on Windows. Zero means the call succeeded.
class SystemError
{
public:
    constexpr SystemError() = default;
    constexpr explicit SystemError(int code) : m_code(code) {}

    // The calling thread's error of the call that failed just now.
    static SystemError last();

    constexpr int code() const { return m_code; }
    constexpr bool failed() const { return m_code != 0; }
    // Whether the call failed because the name, or a folder on its way, does
    // not exist.
    bool notFound() const;

    // The system's own words for the error, as its user reads them (strerror on
    // Linux, FormatMessageW in the user's language on Windows), in UTF-8 and
    // without the line break Windows ends them with.
    std::string text() const;

    friend constexpr bool operator==(SystemError, SystemError) = default;

private:
    int m_code = 0;
};

} // namespace os
