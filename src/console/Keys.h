// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace kw {

class Screen;

// One key as the reply reader sees it: a character code (0 for keys without
// one) and whether it is the Left cursor key.
struct Key {
    std::uint8_t code = 0;
    bool left = false;
};

namespace keycode {
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t escape = 27;
}  // namespace keycode

// Where keys come from: the real terminal, or a script in tests. The source
// brings the terminal up to date with the screen before it waits.
class KeySource {
   public:
    virtual ~KeySource() = default;
    virtual Key readKey(Screen& screen) = 0;
};

}  // namespace kw
