// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace kw {

// The program's name, as its messages on standard error begin.
inline constexpr const char* programName = "kestrelwave";

// An argument or setting as a message shows it: on one line, control
// characters written as \xNN.
std::string shownArgument(std::string_view text);

// Exit statuses of the whole program.
namespace exitStatus {
inline constexpr int success = 0;
inline constexpr int failure = 1;      // a failure on the error screen; output not writable
inline constexpr int usage = 2;        // bad argument or setting; no usable terminal
inline constexpr int calculation = 3;  // a subcommand's calculation failed
}  // namespace exitStatus

}  // namespace kw
