// SPDX-License-Identifier: MIT
#include "platform/KeyDecoder.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/Cp437.h"

namespace kw {

namespace {

constexpr char escapeByte = 0x1B;
constexpr unsigned char bellByte = 0x07;
constexpr char32_t firstControl = 0x80;  // the C1 controls, U+0080-U+009F
constexpr char32_t lastControl = 0x9F;
constexpr char32_t stringTerminator = 0x9C;      // ST, ESC \\ in its 7-bit form
constexpr unsigned char utf8ControlLead = 0xC2;  // a C1 control in UTF-8 is C2 80-C2 9F

DecodedKey keyOf(Key key, std::size_t length) { return {DecodedKey::Kind::key, key, length}; }
DecodedKey noCharacter(std::size_t length) { return keyOf(Key{0, false}, length); }
DecodedKey dropped(std::size_t length) { return {DecodedKey::Kind::dropped, Key{}, length}; }
constexpr DecodedKey incomplete{DecodedKey::Kind::incomplete, Key{}, 0};
// An open sequence or string whose introducer takes that many bytes.
DecodedKey openAfter(std::size_t introducer) { return {DecodedKey::Kind::incomplete, Key{}, introducer}; }

bool isControl(char32_t character) { return character >= firstControl && character <= lastControl; }
// The byte that follows ESC in the control's 7-bit form: CSI is ESC [.
char sevenBitIntroducer(char32_t control) { return static_cast<char>(control - 0x40); }

auto byteAt(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// Parameter bytes (0x30-0x3F) and intermediate bytes (0x20-0x2F) of a
// control sequence; its final byte is 0x40-0x7E.
bool inSequence(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool finalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The numeric keypad in application mode: ESC O and one letter.
std::optional<Key> keypadKey(char final) {
    static constexpr std::string_view signs = "*+,-./";  // ESC O j .. ESC O o
    if (final >= 'p' && final <= 'y') return Key{static_cast<std::uint8_t>('0' + (final - 'p')), false};
    if (final >= 'j' && final <= 'o') return Key{static_cast<std::uint8_t>(signs[final - 'j']), false};
    if (final == 'X') return Key{'=', false};
    if (final == 'M') return Key{keycode::enter, false};
    return std::nullopt;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a terminal sends as a report, never as a key: the parameter and
// intermediate bytes of ESC [ ... final.
bool terminalReport(std::string_view parameters, char final) {
    const char marker = parameters.empty() ? '\0' : parameters[0];
    switch (final) {
        case 'I':  // focus in
        case 'O':  // focus out
            return parameters.empty();
        case 'R': {  // cursor position: row ; column, or the ? form with a page
            if (marker == '?') return true;
            const std::size_t separator = parameters.find(';');
            return separator != std::string_view::npos && allDigits(parameters.substr(0, separator)) &&
                   allDigits(parameters.substr(separator + 1));
        }
        case 'M':  // the mouse: b ; x ; y as SGR (after <, released with m) or urxvt sends it
            if (marker == '<') return true;
            return std::count(parameters.begin(), parameters.end(), ';') == 2 &&
                   std::all_of(parameters.begin(), parameters.end(),
                               [](char c) { return c == ';' || (c >= '0' && c <= '9'); }) &&
                   !parameters.starts_with(';') && !parameters.ends_with(';') &&
                   parameters.find(";;") == std::string_view::npos;
        case 'm': return marker == '<';
        case 'c':  // primary and secondary device attributes
            return marker == '?' || marker == '>';
        case 'n':  // device status
        case 't':  // window size and state
            return true;
        case 'y':  // a mode's setting
            return parameters.ends_with('$');
        case 'u':  // the keyboard protocol's flags
            return marker == '?';
        case '~':  // around a bracketed paste
            return parameters == "200" || parameters == "201";
        default: return false;
    }
}

// ESC [ code u, or ESC [ code ; 1 u: a key without modifiers in the keyboard
// protocol that reports keys by their character codes.
std::optional<Key> unmodifiedProtocolKey(std::string_view parameters) {
    if (parameters.ends_with(";1")) parameters.remove_suffix(2);
    constexpr std::size_t longestCode = 7;  // U+10FFFF is 1114111
    if (!allDigits(parameters) || parameters.size() > longestCode) return std::nullopt;
    char32_t code = 0;
    for (char digit : parameters) code = code * 10 + static_cast<char32_t>(digit - '0');
    const bool editingKey = code == U'\r' || code == U'\t' || code == 0x1B || code == 0x7F;
    const bool printable = code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!editingKey && !printable) return std::nullopt;
    return keyFromCharacter(code);
}

// The second byte of ESC ], ESC P, ESC _, ESC ^ and ESC X.
bool beginsString(char introducer) {
    return introducer == ']' || introducer == 'P' || introducer == '_' || introducer == '^' ||
           introducer == 'X';
}

}  // namespace

bool readAsUtf8(std::string_view codeset) {
    static constexpr std::array<std::string_view, 6> utf8OrAscii{"",      "UTF-8",    "utf8",
                                                                 "ASCII", "US-ASCII", "ANSI_X3.4-1968"};
    return std::find(utf8OrAscii.begin(), utf8OrAscii.end(), codeset) != utf8OrAscii.end();
}

Key keyFromCharacter(char32_t character) {
    switch (character) {
        case U'\r':
        case U'\n': return Key{keycode::enter, false};
        case U'\b':
        case 0x7F: return Key{keycode::backspace, false};
        case 0x1B: return Key{keycode::escape, false};
        default: break;
    }
    if (character < 0x20) return Key{static_cast<std::uint8_t>(character), false};
    return Key{cp437Code(character).value_or(0), false};
}

KeyDecoder::KeyDecoder(std::vector<NamedSequence> named, std::string_view codeset) {
    // Only escape sequences need telling apart; a single byte is a character.
    for (NamedSequence& sequence : named)
        if (sequence.bytes.size() >= 2 && sequence.bytes[0] == escapeByte)
            named_.push_back(std::move(sequence));
    if (!readAsUtf8(codeset)) {
        const std::string name(codeset);
        iconv_t converter = ::iconv_open("UTF-32LE", name.c_str());
        if (converter != reinterpret_cast<iconv_t>(-1)) {
            converter_ = converter;
            findControlBytes();
        }
    }
}

// The bytes that stand alone for a C1 control in the user's encoding (the
// ISO 8859 family has them all, KOI8-R none: its 0x80-0x9F are letters).
// Only a single-byte encoding is searched: in a multibyte one such a byte
// may be the second half of a character.
void KeyDecoder::findControlBytes() {
    const auto converter = static_cast<iconv_t>(converter_);
    std::array<std::uint8_t, 128> found{};
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(byte);
        char* inAt = &in;
        std::size_t inLeft = 1;
        std::array<char, 4> out{};
        char* outAt = out.data();
        std::size_t outLeft = out.size();
        if (::iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
            if (errno == EINVAL) return;  // the start of a longer character
            continue;
        }
        if (outLeft != 0) continue;
        const char32_t character = static_cast<unsigned char>(out[0]) |
                                   static_cast<char32_t>(static_cast<unsigned char>(out[1])) << 8 |
                                   static_cast<char32_t>(static_cast<unsigned char>(out[2])) << 16 |
                                   static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24;
        if (isControl(character)) found[byte - 0x80] = static_cast<std::uint8_t>(character);
    }
    controlOfByte_ = found;
}

KeyDecoder::~KeyDecoder() {
    if (converter_ != nullptr) ::iconv_close(static_cast<iconv_t>(converter_));
}

DecodedKey KeyDecoder::decode(std::string_view bytes, Pause pause) {
    if (bytes.empty()) return incomplete;
    if (bytes[0] == escapeByte) return decodeEscape(bytes, pause);
    return decodeCharacter(bytes, pause);
}

// The C1 control that the string's bytes at `at` stand for, if any, and how
// many bytes it takes.
std::optional<std::pair<char32_t, std::size_t>> KeyDecoder::controlAt(std::string_view bytes,
                                                                      std::size_t at) const {
    const unsigned char byte = byteAt(bytes, at);
    if (converter_ != nullptr) {
        if (byte < 0x80 || controlOfByte_[byte - 0x80] == 0) return std::nullopt;
        return std::pair<char32_t, std::size_t>{controlOfByte_[byte - 0x80], 1};
    }
    if (byte != utf8ControlLead || at + 1 >= bytes.size()) return std::nullopt;
    const unsigned char next = byteAt(bytes, at + 1);
    if (!isControl(next)) return std::nullopt;
    return std::pair<char32_t, std::size_t>{next, 2};
}

DecodedKey KeyDecoder::decodeString(std::string_view bytes, std::size_t start, Pause pause) const {
    const std::size_t size = bytes.size();
    const bool utf8 = converter_ == nullptr;
    for (std::size_t at = start; at < size; ++at) {
        const unsigned char byte = byteAt(bytes, at);
        const bool last = at + 1 == size;
        if (byte == bellByte) return dropped(at + 1);
        if (byte == static_cast<unsigned char>(escapeByte)) {
            // An ST begun, or an Esc typed: at the long pause, the Esc.
            if (last) return pause == Pause::longDelay ? dropped(at) : openAfter(start);
            if (bytes[at + 1] == '\\') return dropped(at + 2);
            return dropped(at);  // a new sequence begins
        }
        if (const auto control = controlAt(bytes, at)) {
            // ST ends the string; any other control, as its 7-bit form,
            // begins something new.
            if (control->first == stringTerminator) return dropped(at + control->second);
            return dropped(at);
        }
        if (utf8 && byte == utf8ControlLead && last) break;  // perhaps a control begun
        // No terminal puts other control codes into an answer: a typed Enter
        // or the like ends a string begun by some stray key.
        if (byte < 0x20) return dropped(at);
    }
    return pause == Pause::longDelay ? dropped(size) : openAfter(start);
}

DecodedKey KeyDecoder::decodeEscape(std::string_view bytes, Pause pause) const {
    if (bytes.size() == 1) return pause != Pause::none ? keyOf(Key{keycode::escape, false}, 1) : openAfter(1);
    return decodeSequence(bytes, bytes[1], 2, pause);
}

// A sequence whose introducer (the byte after ESC in its 7-bit form) takes
// the first `start` bytes: ESC and that byte, or one C1 control.
DecodedKey KeyDecoder::decodeSequence(std::string_view bytes, char introducer, std::size_t start,
                                      Pause pause) const {
    const std::size_t size = bytes.size();
    const bool pauseOver = pause != Pause::none;
    if (beginsString(introducer)) return decodeString(bytes, start, pause);

    // The longest sequence the terminal description names that the bytes
    // begin with, and whether more bytes could make a longer one. A C1
    // control matches the names in its 7-bit form.
    const std::string_view body = bytes.substr(start);
    std::size_t namedLength = 0;
    Key namedKey{};
    bool longerNamed = false;
    for (const NamedSequence& sequence : named_) {
        if (sequence.bytes[1] != introducer) continue;
        const std::string_view tail = std::string_view(sequence.bytes).substr(2);
        if (body.starts_with(tail)) {
            if (start + tail.size() > namedLength) {
                namedLength = start + tail.size();
                namedKey = sequence.key;
            }
        } else if (tail.starts_with(body)) {
            longerNamed = true;
        }
    }
    if (longerNamed && !pauseOver) return openAfter(start);

    const bool control = bytes[0] != escapeByte;  // a C1 control, not ESC and a byte
    if (introducer != '[' && introducer != 'O') {
        if (namedLength > 0) return keyOf(namedKey, namedLength);
        // A control such as NEL or ST alone is one key without a character;
        // ESC and a character is Esc, then that character afresh.
        if (control) return noCharacter(start);
        return keyOf(Key{keycode::escape, false}, 1);
    }
    // A mouse report (ESC [ M and three bytes of any value) stands for no
    // key, unless the description names ESC [ M as one (a console's F1).
    if (introducer == '[' && size > start && bytes[start] == 'M' && namedLength <= start) {
        const std::size_t mouseReport = start + 4;
        if (size >= mouseReport) return dropped(mouseReport);
        return pauseOver ? dropped(size) : openAfter(start);
    }

    std::size_t end = start;
    while (end < size && inSequence(byteAt(bytes, end))) ++end;
    if (end == size) {
        if (!pauseOver) return openAfter(start);
        if (namedLength == size) return keyOf(namedKey, size);
        return noCharacter(size);
    }
    if (!finalByte(byteAt(bytes, end))) {
        // Cut short by a byte that cannot be part of it: the bytes so far
        // are one key, and that byte is read afresh.
        if (namedLength > end) return keyOf(namedKey, namedLength);
        return noCharacter(end);
    }
    const std::size_t length = end + 1;
    if (namedLength > length) return keyOf(namedKey, namedLength);  // e.g. ESC [ [ A on a console
    const bool plain = length == start + 1;                         // no parameters: the unmodified key
    const char final = bytes[end];
    if (introducer == '[') {
        const std::string_view parameters = bytes.substr(start, end - start);
        if (terminalReport(parameters, final)) return dropped(length);
        if (final == 'u')
            if (const std::optional<Key> key = unmodifiedProtocolKey(parameters)) return keyOf(*key, length);
    }
    if (plain && final == 'D') return keyOf(Key{0, true}, length);
    if (plain && introducer == 'O')
        if (const std::optional<Key> key = keypadKey(final)) return keyOf(*key, length);
    if (namedLength == length) return keyOf(namedKey, length);
    return noCharacter(length);
}

// A character that is a C1 control begins what its 7-bit form begins: CSI
// a control sequence, OSC, DCS, APC, PM and SOS a string.
DecodedKey KeyDecoder::decodedCharacter(std::string_view bytes, char32_t character, std::size_t length,
                                        Pause pause) const {
    if (isControl(character)) return decodeSequence(bytes, sevenBitIntroducer(character), length, pause);
    return keyOf(keyFromCharacter(character), length);
}

DecodedKey KeyDecoder::decodeCharacter(std::string_view bytes, Pause pause) {
    const bool pauseOver = pause == Pause::longDelay;
    const unsigned char lead = byteAt(bytes, 0);
    if (lead < 0x80) return keyOf(keyFromCharacter(lead), 1);
    if (converter_ != nullptr) {
        // One character in the user's encoding: the shortest run of bytes
        // the converter takes whole.
        const auto converter = static_cast<iconv_t>(converter_);
        constexpr std::size_t longestCharacter = 8;
        const std::size_t most = std::min(bytes.size(), longestCharacter);
        for (std::size_t length = 1; length <= most; ++length) {
            ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(bytes.data());
            std::size_t inLeft = length;
            std::array<char, 16> out{};
            char* outAt = out.data();
            std::size_t outLeft = out.size();
            if (::iconv(converter, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
                if (errno == EINVAL) continue;  // a character begun, not ended
                return dropped(1);
            }
            if (outLeft + 4 > out.size()) return dropped(length);  // a shift, no character
            std::uint32_t character = 0;
            for (int i = 3; i >= 0; --i) character = (character << 8) | static_cast<unsigned char>(out[i]);
            return decodedCharacter(bytes, static_cast<char32_t>(character), length, pause);
        }
        if (bytes.size() >= longestCharacter) return dropped(1);
        return pauseOver ? dropped(bytes.size()) : incomplete;
    }

    // UTF-8, strictly: no overlong forms, no surrogates, nothing above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return dropped(1);
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return pauseOver ? dropped(i) : incomplete;
        const unsigned char next = byteAt(bytes, i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return dropped(1);
        character = (character << 6) | (next & 0x3F);
    }
    return decodedCharacter(bytes, character, length, pause);
}

std::optional<Key> KeyDecoder::next(Pause pause) {
    while (!pending_.empty()) {
        const DecodedKey decoded = decode(pending_, pause);
        if (decoded.kind == DecodedKey::Kind::incomplete) {
            // Only the parameters of a control sequence and the text of a
            // string grow without end; any run of them makes the same key
            // (or none), so the middle of a very long one need not be kept.
            // Its introducer is kept whole.
            const std::size_t kept = std::max<std::size_t>(decoded.length, 1);
            if (pending_.size() > longestSequence) pending_.erase(kept, pending_.size() - kept - 1);
            return std::nullopt;
        }
        pending_.erase(0, decoded.length);
        if (decoded.kind == DecodedKey::Kind::key) return decoded.key;
    }
    return std::nullopt;
}

Pause KeyDecoder::pauseWanted() {
    return decode(pending_, Pause::escapeDelay).kind == DecodedKey::Kind::incomplete ? Pause::longDelay
                                                                                     : Pause::escapeDelay;
}

std::vector<Key> decodeKeys(KeyDecoder& decoder, std::string_view bytes) {
    decoder.feed(bytes);
    std::vector<Key> keys;
    while (const std::optional<Key> key = decoder.next(Pause::none)) keys.push_back(*key);
    while (const std::optional<Key> key = decoder.next(Pause::longDelay)) keys.push_back(*key);
    return keys;
}

}  // namespace kw
