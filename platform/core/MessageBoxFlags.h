// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows message-box flags the program passes, and the numbers of the
// buttons a box answers with; kept as numbers so that recorded boxes compare
// with the values the store's support knows.
namespace MessageBoxFlags {
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned OkCancel = 0x1;
inline constexpr unsigned YesNo = 0x4;
inline constexpr unsigned ButtonsMask = 0xF;
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconExclamation = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned IconMask = 0xF0;
// The second button (Cancel, No) is the default one.
inline constexpr unsigned DefaultButton2 = 0x100;
inline constexpr unsigned TopMost = 0x40000;

inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
} // namespace MessageBoxFlags
