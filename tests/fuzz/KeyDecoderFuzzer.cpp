// SPDX-License-Identifier: MIT
// The key decoder under random bytes, with its rules as the checks:
// - every byte is used: the keys and dropped bytes cover the input exactly,
//   however the bytes are split into reads;
// - a complete escape sequence, begun by ESC or by a C1 control, is one key
//   that types none of its bytes (or, for a terminal's report, no key), and
//   what follows it is decoded as if it came alone; the keyboard protocol's
//   ESC [ code u types its code;
// - a byte that cannot be decoded costs exactly one key: the keys around it
//   are those of the bytes before it and after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/KeyDecoder.h"

namespace {

using kw::DecodedKey;
using kw::Key;
using kw::KeyDecoder;

const std::string esc = "\x1b";

// What a terminal description may name, including forms beyond the
// control-sequence grammar (a console's F1) and a mouse report.
std::vector<kw::NamedSequence> namedKeys() {
    return {{esc + "OD", Key{0, true}},     {esc + "[D", Key{0, true}},   {esc + "OM", Key{13, false}},
            {esc + "Oy", Key{0, false}},    {esc + "[[A", Key{0, false}}, {esc + "[M", Key{0, false}},
            {esc + "[15;2~", Key{0, false}}};
}

bool sameKeys(const std::vector<Key>& a, const std::vector<Key>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].left != b[i].left) return false;
    return true;
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
        out += ' ';
    }
    return out;
}

std::vector<Key> keysOf(KeyDecoder& decoder, std::string_view bytes) {
    return kw::decodeKeys(decoder, bytes);
}

// The bytes that decoding leaves waiting at the end of a burst.
std::string heldAfter(KeyDecoder& decoder, std::string_view bytes) {
    std::size_t at = 0;
    for (;;) {
        const DecodedKey decoded = decoder.decode(bytes.substr(at), kw::Pause::none);
        if (decoded.kind == DecodedKey::Kind::incomplete) return std::string(bytes.substr(at));
        at += decoded.length;
    }
}

// The held bytes with a C1 control in front (in UTF-8, C2 80-C2 9F) in
// its 7-bit form, ESC and the control less 0x40.
std::string sevenBitForm(std::string held) {
    if (held.size() >= 2 && static_cast<unsigned char>(held[0]) == 0xC2 &&
        static_cast<unsigned char>(held[1]) >= 0x80 && static_cast<unsigned char>(held[1]) <= 0x9F)
        held.replace(0, 2, esc + static_cast<char>(static_cast<unsigned char>(held[1]) - 0x40));
    return held;
}

// A mouse report takes its three bytes whatever they are, and an open
// string takes all but a few, in either form.
bool heldTakesAnyByte(KeyDecoder& decoder, std::string_view bytes) {
    const std::string held = sevenBitForm(heldAfter(decoder, bytes));
    return held.starts_with(esc + "[M") ||
           (held.size() >= 2 && held[0] == esc[0] &&
            std::string_view("]P_^X").find(held[1]) != std::string_view::npos);
}

// Every byte used, every event at least one byte; the same keys in one burst
// and in reads of any size.
void checkCoverage(KeyDecoder& decoder, std::string_view bytes, kwfuzz::ByteReader& splits) {
    std::vector<Key> walked;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const DecodedKey decoded = decoder.decode(bytes.substr(at), kw::Pause::longDelay);
        if (decoded.kind == DecodedKey::Kind::incomplete)
            kwfuzz::fail("incomplete after the pause", hex(bytes).c_str());
        if (decoded.length == 0 || decoded.length > bytes.size() - at)
            kwfuzz::fail("an event used no byte, or bytes that are not there", hex(bytes).c_str());
        if (decoded.kind == DecodedKey::Kind::key) walked.push_back(decoded.key);
        at += decoded.length;
    }
    if (!sameKeys(walked, keysOf(decoder, bytes)))
        kwfuzz::fail("buffered decoding differs", hex(bytes).c_str());

    std::vector<Key> piecewise;
    std::size_t fed = 0;
    while (fed < bytes.size()) {
        const std::size_t piece = std::min<std::size_t>(1 + splits.byte() % 16, bytes.size() - fed);
        decoder.feed(bytes.substr(fed, piece));
        fed += piece;
        while (const auto key = decoder.next(kw::Pause::none)) piecewise.push_back(*key);
    }
    while (const auto key = decoder.next(kw::Pause::longDelay)) piecewise.push_back(*key);
    if (decoder.waiting()) kwfuzz::fail("bytes left after the pause", hex(bytes).c_str());
    if (!sameKeys(walked, piecewise))
        kwfuzz::fail("keys depend on how the bytes were read", hex(bytes).c_str());
}

// A complete control sequence made from the fuzzer's bytes, begun by ESC [,
// ESC O, or the C1 controls CSI and SS3 in UTF-8.
std::string sequenceFrom(kwfuzz::ByteReader& reader) {
    static constexpr const char* introducers[] = {"\x1b[", "\x1bO", "\xc2\x9b", "\xc2\x8f"};
    const std::string introducer = introducers[reader.byte() % 4];
    std::string sequence = introducer;
    const std::size_t parameters = reader.byte() % 40;
    for (std::size_t i = 0; i < parameters; ++i) sequence += static_cast<char>(0x30 + reader.byte() % 16);
    const std::size_t intermediates = reader.byte() % 3;
    for (std::size_t i = 0; i < intermediates; ++i) sequence += static_cast<char>(0x20 + reader.byte() % 16);
    sequence += static_cast<char>(0x40 + reader.byte() % 63);
    if (sevenBitForm(sequence) == esc + "[M")  // a mouse report carries three more bytes
        for (int i = 0; i < 3; ++i) sequence += static_cast<char>(reader.byte());
    return sequence;
}

void checkSequence(std::string_view before, const std::string& sequence, std::string_view after) {
    KeyDecoder decoder;  // no names: the grammar alone says where a sequence ends
    if (heldTakesAnyByte(decoder, before)) return;
    const std::string bytes = std::string(before) + sequence + std::string(after);
    std::size_t at = 0;
    std::vector<Key> keysAfter;
    bool found = false;
    while (at < bytes.size()) {
        const DecodedKey decoded = decoder.decode(std::string_view(bytes).substr(at), kw::Pause::longDelay);
        if (found) {
            if (decoded.kind == DecodedKey::Kind::key) keysAfter.push_back(decoded.key);
        } else if (at == before.size()) {
            if (decoded.kind == DecodedKey::Kind::incomplete || decoded.length != sequence.size())
                kwfuzz::fail("a complete sequence is not one key", hex(bytes).c_str());
            if (decoded.kind == DecodedKey::Kind::key && decoded.key.code != 0 && !sequence.ends_with('u') &&
                sequence.find(static_cast<char>(decoded.key.code)) != std::string::npos)
                kwfuzz::fail("a complete sequence typed one of its bytes", hex(bytes).c_str());
            found = true;
        } else if (at + decoded.length > before.size()) {
            kwfuzz::fail("the bytes before a sequence took part of it", hex(bytes).c_str());
        }
        at += decoded.length;
    }
    KeyDecoder fresh;
    if (!sameKeys(keysAfter, keysOf(fresh, after)))
        kwfuzz::fail("the bytes after a sequence decode differently", hex(bytes).c_str());
}

void checkBadByte(std::string_view before, char bad, std::string_view after) {
    KeyDecoder decoder(namedKeys());
    if (heldTakesAnyByte(decoder, before)) return;
    std::vector<Key> expected = keysOf(decoder, before);
    const std::vector<Key> rest = keysOf(decoder, after);
    expected.insert(expected.end(), rest.begin(), rest.end());
    const std::string bytes = std::string(before) + bad + std::string(after);
    if (!sameKeys(keysOf(decoder, bytes), expected))
        kwfuzz::fail("a bad byte cost more than itself", hex(bytes).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    kwfuzz::ByteReader reader(data, 4);
    const std::size_t split = size > 4 ? reader.byte() % (size - 4 + 1) : 0;
    const std::string_view all(reinterpret_cast<const char*>(data) + 4, size - 4);
    const std::string_view before = all.substr(0, split);
    const std::string_view after = all.substr(split);

    kwfuzz::ByteReader splits(data, size);
    KeyDecoder utf8(namedKeys());
    checkCoverage(utf8, all, splits);
    KeyDecoder latin1(namedKeys(), "ISO-8859-1");
    checkCoverage(latin1, all, splits);

    kwfuzz::ByteReader shape(data + 1, size - 1);
    checkSequence(before, sequenceFrom(shape), after);

    // Bytes that no UTF-8 text holds anywhere.
    static constexpr unsigned char neverValid[] = {0xC0, 0xC1, 0xF5, 0xF8, 0xFE, 0xFF};
    checkBadByte(before, static_cast<char>(neverValid[reader.byte() % sizeof neverValid]), after);
    return 0;
}
