#pragma once
// Turns the bytes a terminal sends into the keys the reply reader sees. Pure:
// no terminal, no clock; the caller says when the pause after a lone Esc has
// run out. Tested with tables of byte sequences and fuzzed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Keys.h"

namespace kw {

// The key for a character the terminal delivered: Enter, Backspace and Esc by
// their usual bytes, control codes as themselves, anything else through code
// page 437 (code 0 when the code page has no glyph for it).
Key keyFromCharacter(char32_t character);

// A key sequence the terminal description names, and the key it stands for.
struct NamedSequence {
    std::string bytes;
    Key key;
};

// What the bytes at the front of the input make.
struct DecodedKey {
    enum class Kind {
        key,         // one key, from `length` bytes
        dropped,     // `length` bytes that stand for no key (a byte the encoding cannot decode)
        incomplete,  // the start of something longer: wait for more bytes
    };
    Kind kind = Kind::incomplete;
    Key key{};
    std::size_t length = 0;
};

// The rules:
// - A control sequence (ESC [ or ESC O, parameter and intermediate bytes,
//   then a final byte 0x40-0x7E) is read whole and is one key. The terminal
//   description gives its meaning when it names it; the Left cursor key and
//   the numeric keypad in application mode (its digits, signs and Enter) are
//   known whatever the description says. Any other sequence is a key with
//   code 0, so it never types its bytes and is never taken for Esc.
// - ESC [ M is a mouse report: three more bytes follow, whatever they are;
//   unless the terminal description names ESC [ M as a key.
// - A sequence cut short by a byte that cannot belong to it, or by the pause
//   running out, is one key with code 0 for the bytes it has.
// - ESC alone (at the pause, or followed by anything else) is Esc.
// - Other bytes are characters in the user's encoding. A byte that cannot be
//   decoded stands for nothing and is dropped by itself: what follows it is
//   decoded afresh.
class KeyDecoder {
   public:
    // Bytes held while a control sequence is still open: past this, only
    // its start and its latest parameter byte are kept.
    static constexpr std::size_t longestSequence = 256;

    // codeset: the user's character encoding, as the C library names it
    // (nl_langinfo(CODESET)). UTF-8 is decoded here; other encodings through
    // iconv. The C locale's ASCII, or an encoding iconv does not know, is
    // read as UTF-8, what terminals send today.
    explicit KeyDecoder(std::vector<NamedSequence> named = {}, std::string_view codeset = "UTF-8");
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    // The key at the front of bytes. pauseOver: no more bytes are coming
    // soon, so a sequence cut short is decided now rather than waited for.
    DecodedKey decode(std::string_view bytes, bool pauseOver);

    // Buffered use: bytes in as the terminal delivers them, keys out.
    void feed(std::string_view bytes) { pending_.append(bytes); }
    std::optional<Key> next(bool pauseOver);
    // Bytes are held that may still become part of a longer key.
    bool waiting() const { return !pending_.empty(); }

   private:
    DecodedKey decodeEscape(std::string_view bytes, bool pauseOver) const;
    DecodedKey decodeCharacter(std::string_view bytes, bool pauseOver);

    std::vector<NamedSequence> named_;
    void* converter_ = nullptr;  // iconv_t, for an encoding other than UTF-8
    std::string pending_;
};

// Decodes all of bytes as one burst followed by the pause.
std::vector<Key> decodeKeys(KeyDecoder& decoder, std::string_view bytes);

}  // namespace kw
