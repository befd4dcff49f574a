// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace os {

// Hands memory the process no longer uses back to the system: on Windows the
// working set is emptied (SetProcessWorkingSetSize with both limits at -1), on
// Linux the allocator returns its free pages. Results are not looked at; it
// never fails visibly.
void trimWorkingSet() noexcept;

} // namespace os
