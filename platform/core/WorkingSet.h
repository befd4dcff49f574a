// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Gives memory that is no longer used back to the operating system after an
// import; never fails visibly.
namespace WorkingSet {
void trim() noexcept;
}
