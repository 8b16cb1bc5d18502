// SPDX-License-Identifier: MIT
#pragma once
// Writing to a regular file under a file-size limit (`ulimit -f`): the
// kernel would take a write only in part at the limit, so a writer that
// keeps to whole rows or lines asks first how much room is left.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kw {

// The bytes that may still be written at `fd`'s position (its end, when it
// appends) before the limit; none when no limit applies (not a regular file,
// no limit, a position that cannot be told).
std::optional<std::uint64_t> roomUnderFileSizeLimit(int fd);

// Writes `text` in one piece, or, where the limit leaves too little room,
// not at all. False when it was not written whole.
bool writeWholeOrNothing(int fd, std::string_view text);

}  // namespace kw
