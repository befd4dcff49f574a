// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MyConnection;
class TIBPTax;

// The replacement of `ibpt` as it was before the bulk executes, kept here as a
// yardstick: a copy filled with escaped multi-row INSERT text statements of up
// to 1,000 rows and 512 KiB, under LOCK TABLES with autocommit off and keys
// disabled, then swapped in.
namespace FormerFill {

void replaceContents(MyConnection& local, const TIBPTax& reader);

} // namespace FormerFill
