// SPDX-License-Identifier: MIT
#pragma once

namespace kw {

// The column a tab to column n moves to on a line of `width` columns, as
// the screen and the printer both take it: from 1 to 256 wrapped into the
// line, anything else the first column.
constexpr int tabColumn(int n, int width) { return (n >= 1 && n <= 256) ? ((n - 1) % width) + 1 : 1; }

}  // namespace kw
