// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows message-box flags the program passes; kept as numbers so that
// recorded boxes compare with the values the store's support knows.
namespace MessageBoxFlags {
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconExclamation = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned TopMost = 0x40000;
inline constexpr unsigned IconMask = 0xF0;
} // namespace MessageBoxFlags
