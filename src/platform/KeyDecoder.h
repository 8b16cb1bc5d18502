// SPDX-License-Identifier: MIT
#pragma once
// Turns the bytes a terminal sends into the keys the reply reader sees. Pure:
// no terminal, no clock; the caller says how long the terminal has been
// quiet. Tested with tables of byte sequences and fuzzed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/Keys.h"

namespace kw {

// The key for a character the terminal delivered: Enter, Backspace and Esc by
// their usual bytes, control codes as themselves, anything else through code
// page 437 (code 0 when the code page has no glyph for it).
Key keyFromCharacter(char32_t character);

// Whether text in the user's encoding is taken as UTF-8: UTF-8 itself, and
// the C locale's ASCII, which says nothing about 8-bit bytes while terminals
// send and show UTF-8 today.
bool readAsUtf8(std::string_view codeset);

// A key sequence the terminal description names, and the key it stands for.
struct NamedSequence {
    std::string bytes;
    Key key;
};

// How long the terminal has sent nothing, as the caller measures it. The
// short pause tells a lone Esc from the start of a key sequence; the long
// one gives up on a character or a terminal's string that has not ended
// (their bytes may come slowly over a remote link).
enum class Pause { none, escapeDelay, longDelay };

// What the bytes at the front of the input make.
struct DecodedKey {
    enum class Kind {
        key,         // one key, from `length` bytes
        dropped,     // `length` bytes that stand for no key (a byte the encoding cannot
                     // decode, a terminal's report or string)
        incomplete,  // the start of something longer: wait for more bytes (`length`:
                     // the bytes of its introducer, kept whole when its middle is cut)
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
// - A character that the user's encoding decodes to a C1 control
//   (U+0080-U+009F) is read as its 7-bit form, ESC and the control less
//   0x40: CSI as ESC [, SS3 as ESC O, OSC, DCS, APC, PM and SOS as the
//   strings below. In UTF-8 that is C2 80-C2 9F; a lone byte 0x9B there is
//   not UTF-8 and stands for nothing. Any other C1 control (NEL, ST alone)
//   is one key with code 0.
// - ESC [ M is a mouse report: three more bytes follow, whatever they are,
//   and it stands for nothing; unless the terminal description names
//   ESC [ M as a key. The mouse's other forms are reports too:
//   ESC [ < b ; x ; y M or m, and ESC [ b ; x ; y M.
// - What a terminal reports rather than a key stands for nothing: focus in
//   and out (ESC [ I, ESC [ O), the cursor position (ESC [ row ; col R, which
//   also wins over F3 with a modifier in the terminals that send that form),
//   device attributes (ESC [ ? ... c, ESC [ > ... c), status and mode
//   reports (ESC [ ... n, ESC [ ... $ y), window reports (ESC [ ... t), the
//   mouse reports above, the
//   keyboard protocol's flags (ESC [ ? ... u), and the markers around a
//   bracketed paste (ESC [ 200 ~, ESC [ 201 ~), whose text is read as typed.
// - ESC [ code u and ESC [ code ; 1 u (the keyboard protocol's key without a
//   modifier) is the character with that code: Enter, Esc, Backspace and Tab
//   by their codes, printable characters through code page 437. Other keys
//   in that form (a modifier, a key event, a functional key) have code 0.
// - A sequence cut short by a byte that cannot belong to it, or by the short
//   pause, is one key with code 0 for the bytes it has.
// - ESC ], ESC P, ESC _, ESC ^ and ESC X begin a string (an answer such as a
//   colour report) that stands for nothing and ends with BEL or ST (ESC \,
//   or the encoding's form of the control ST where it has one). Another
//   control code, C1 control or ESC ends it too and is then read afresh; the long pause
//   ends it with nothing more. Its middle is not kept (longestSequence).
// - ESC alone (at the pause, or followed by anything else) is Esc.
// - Other bytes are characters in the user's encoding. A byte that cannot be
//   decoded stands for nothing and is dropped by itself: what follows it is
//   decoded afresh. A character begun and not finished by the long pause is
//   dropped likewise, all its bytes together.
class KeyDecoder {
   public:
    // Bytes held while a control sequence or a string is still open: past
    // this, only its start and its latest byte are kept, so a string of any
    // length is read to its end in bounded memory.
    static constexpr std::size_t longestSequence = 256;

    // codeset: the user's character encoding, as the C library names it
    // (nl_langinfo(CODESET)). UTF-8 is decoded here; other encodings through
    // iconv. The C locale's ASCII, or an encoding iconv does not know, is
    // read as UTF-8, what terminals send today.
    explicit KeyDecoder(std::vector<NamedSequence> named = {}, std::string_view codeset = "UTF-8");
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    // The key at the front of bytes. pause: how long no byte has come; what
    // is cut short is decided once its pause is over rather than waited for.
    DecodedKey decode(std::string_view bytes, Pause pause);

    // Buffered use: bytes in as the terminal delivers them, keys out.
    void feed(std::string_view bytes) { pending_.append(bytes); }
    std::optional<Key> next(Pause pause);
    // Bytes are held that may still become part of a longer key.
    bool waiting() const { return !pending_.empty(); }
    // The pause after which the held bytes are decided (when waiting).
    Pause pauseWanted();

   private:
    void findControlBytes();
    DecodedKey decodeEscape(std::string_view bytes, Pause pause) const;
    DecodedKey decodeSequence(std::string_view bytes, char introducer, std::size_t start, Pause pause) const;
    DecodedKey decodeString(std::string_view bytes, std::size_t start, Pause pause) const;
    DecodedKey decodeCharacter(std::string_view bytes, Pause pause);
    DecodedKey decodedCharacter(std::string_view bytes, char32_t character, std::size_t length,
                                Pause pause) const;
    std::optional<std::pair<char32_t, std::size_t>> controlAt(std::string_view bytes, std::size_t at) const;

    std::vector<NamedSequence> named_;
    void* converter_ = nullptr;  // iconv_t, for an encoding other than UTF-8
    // The C1 control each byte 0x80-0xFF stands for alone in a single-byte
    // encoding (0: none).
    std::array<std::uint8_t, 128> controlOfByte_{};
    std::string pending_;
};

// Decodes all of bytes as one burst followed by the pause: the seam through
// which the decoder's tables and its fuzzer see it whole.
std::vector<Key> decodeKeys(KeyDecoder& decoder, std::string_view bytes);

}  // namespace kw
