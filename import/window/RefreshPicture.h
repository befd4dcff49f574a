// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>

// The picture of the import window's button: a green circular arrow,
// 35 x 33 pixels, drawn here so the program carries no image files.
namespace RefreshPicture {

inline constexpr int kWidth = 35;
inline constexpr int kHeight = 33;

QPixmap make();

} // namespace RefreshPicture
