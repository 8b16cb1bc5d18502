// The key decoder against tables of byte sequences: what a burst of bytes
// from the terminal makes, key by key.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"

namespace {

using kw::Key;
using kw::KeyDecoder;

// A key as the tables write it: its code, or left for the Left cursor key.
constexpr int left = -1;

std::vector<int> written(const std::vector<Key>& keys) {
    std::vector<int> out;
    for (const Key& key : keys) out.push_back(key.left ? left : key.code);
    return out;
}

std::string describe(const std::vector<int>& keys) {
    std::ostringstream out;
    for (int key : keys) out << (key == left ? std::string("Left") : std::to_string(key)) << ' ';
    return out.str();
}

std::string hex(const std::string& bytes) {
    std::ostringstream out;
    for (unsigned char byte : bytes) out << std::hex << static_cast<int>(byte) << ' ';
    return out.str();
}

struct BurstCase {
    const char* what;
    std::string bytes;  // written by the terminal in one go, then a pause
    std::vector<int> keys;
};

void expectKeys(KeyDecoder& decoder, const BurstCase& c) {
    EXPECT_EQ(written(kw::decodeKeys(decoder, c.bytes)), c.keys)
        << c.what << ": bytes " << hex(c.bytes) << "\nexpected " << describe(c.keys) << "\ngot "
        << describe(written(kw::decodeKeys(decoder, c.bytes)));
}

const std::string esc = "\x1b";
const std::string csi = esc + "[";
const std::string ss3 = esc + "O";

// A terminal description's names, as an xterm and a Linux console give them
// (the console's F1 does not follow the control-sequence form).
std::vector<kw::NamedSequence> namedKeys() {
    return {
        {ss3 + "D", Key{0, true}},    {csi + "D", Key{0, true}},   {ss3 + "M", Key{13, false}},
        {ss3 + "y", Key{0, false}},  // a vt100 names this one F0: it is the keypad's 9
        {csi + "15~", Key{0, false}}, {csi + "[A", Key{0, false}}, {csi + "M", Key{0, false}},
        {"\x7f", Key{8, false}},  // single bytes stay characters
    };
}

TEST(KeyDecoder, BurstsOfBytesBecomeKeys) {
    const std::vector<BurstCase> cases = {
        {"plain text", "a1 ~", {'a', '1', ' ', '~'}},
        {"control codes", "\r\n\b\x7f\t\x01", {13, 13, 8, 8, 9, 1}},
        {"an invalid byte costs only itself",
         "1\xe9"
         "567",
         {'1', '5', '6', '7'}},
        {"UTF-8 through code page 437", "\xc3\xa9\xc2\xbd\xe2\x96\x91", {0x82, 0xAB, 0xB0}},
        {"a character the code page lacks",
         "\xe2\x82\xac"
         "b",
         {0, 'b'}},
        {"a sequence cut short",
         "\xe2\x82"
         "x",
         {'x'}},
        {"stray continuation bytes",
         "\x80\xbf"
         "a",
         {'a'}},
        {"overlong, surrogate, above U+10FFFF",
         "\xc0\xaf"
         "b\xed\xa0\x80"
         "c\xf4\x90\x80\x80"
         "d",
         {'b', 'c', 'd'}},
        {"overlong three- and four-byte forms",
         "\xe0\x80\xaf"
         "e\xf0\x8f\xbf\xbf"
         "f",
         {'e', 'f'}},
        {"cut short by the pause", "7\xe2\x82", {'7'}},
        {"Esc alone", esc, {27}},
        {"Esc after text", "12" + esc, {'1', '2', 27}},
        {"Esc then a character", esc + "5", {27, '5'}},
        {"two Escs", esc + esc, {27, 27}},
        {"Left, both cursor modes", csi + "D" + ss3 + "D", {left, left}},
        {"Ctrl-Left", csi + "1;5D" + "x", {0, 'x'}},
        {"Shift-Left, Alt-Left, Ctrl-Right", csi + "1;2D" + csi + "1;3D" + csi + "1;5C", {0, 0, 0}},
        {"Shift-F5, Delete, F1", csi + "15;2~" + csi + "3~" + ss3 + "P", {0, 0, 0}},
        {"bracketed paste", csi + "200~" + "12" + csi + "201~", {0, '1', '2', 0}},
        {"mouse report", csi + "M !!" + "z", {0, 'z'}},
        {"mouse report with any bytes", csi + "M\x1b\x7f\xff" + "z", {0, 'z'}},
        {"SGR mouse report", csi + "<0;10;20M" + csi + "<0;10;20m", {0, 0}},
        {"long parameters", csi + std::string(5000, '1') + ";5D" + "q", {0, 'q'}},
        {"intermediate bytes", csi + "1 q" + csi + "?25$p", {0, 0}},
        {"cut short by the pause", csi + "1;5", {0}},
        {"cut short by Enter", csi + "1;5\r", {0, 13}},
        {"cut short by an Esc", csi + "12" + csi + "D", {0, left}},
        {"cut short by a character", csi + "12\xc3\xa9", {0, 0x82}},
        {"introducers alone", csi + ss3, {0, 0}},
        {"keypad digits",
         ss3 + "p" + ss3 + "q" + ss3 + "r" + ss3 + "s" + ss3 + "t" + ss3 + "u" + ss3 + "v" + ss3 + "w" + ss3 +
             "x" + ss3 + "y",
         {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
        {"keypad signs and Enter",
         ss3 + "j" + ss3 + "k" + ss3 + "l" + ss3 + "m" + ss3 + "n" + ss3 + "o" + ss3 + "X" + ss3 + "M",
         {'*', '+', ',', '-', '.', '/', '=', 13}},
        {"a keypad key with a modifier", ss3 + "2p", {0}},
    };
    KeyDecoder decoder;
    for (const BurstCase& c : cases) expectKeys(decoder, c);
}

TEST(KeyDecoder, TheTerminalDescriptionNamesKeysBeyondTheForm) {
    const std::vector<BurstCase> cases = {
        {"a named sequence longer than the form", csi + "[A" + "1", {0, '1'}},
        {"the keypad's 9 whatever the description calls it", ss3 + "y", {'9'}},
        {"ESC [ M named as a key (a console's F1): no mouse report", csi + "M" + "!!z", {0, '!', '!', 'z'}},
        {"a named prefix that goes nowhere", csi + "[" + "Z", {0, 'Z'}},
        {"Enter and Left as named", ss3 + "M" + ss3 + "D", {13, left}},
    };
    KeyDecoder decoder(namedKeys());
    for (const BurstCase& c : cases) expectKeys(decoder, c);
}

TEST(KeyDecoder, EightBitLocalesGiveTheirCharactersThroughCodePage437) {
    const std::vector<BurstCase> cases = {
        {"Latin-1 e-acute, u-umlaut, one half", "\xe9\xfc\xbd", {0x82, 0x81, 0xAB}},
        {"Latin-1 with keys around it", "1\xe9" + csi + "1;5D" + "2", {'1', 0x82, 0, '2'}},
        {"a Latin-1 control code: no glyph", "\x85", {0}},
    };
    KeyDecoder latin1({}, "ISO-8859-1");
    for (const BurstCase& c : cases) expectKeys(latin1, c);

    KeyDecoder cyrillic({}, "KOI8-R");
    expectKeys(cyrillic, {"KOI8-R box drawing", "\x80\x81", {0xC4, 0xB3}});

    // The C locale says nothing about 8-bit bytes: terminals send UTF-8.
    KeyDecoder ascii({}, "ANSI_X3.4-1968");
    expectKeys(ascii, {"UTF-8 under the C locale",
                       "\xc3\xa9\xe9"
                       "5",
                       {0x82, '5'}});
}

TEST(KeyDecoder, EscWaitsOnlyForThePause) {
    KeyDecoder decoder;
    decoder.feed(esc);
    EXPECT_FALSE(decoder.next(false)) << "an Esc may still begin a sequence";
    EXPECT_TRUE(decoder.waiting());
    decoder.feed("[1;5");
    EXPECT_FALSE(decoder.next(false)) << "a sequence that has not ended";
    decoder.feed("D7");
    const auto ctrlLeft = decoder.next(false);
    ASSERT_TRUE(ctrlLeft);
    EXPECT_EQ(ctrlLeft->code, 0);
    EXPECT_FALSE(ctrlLeft->left);
    const auto seven = decoder.next(false);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->code, '7');
    EXPECT_FALSE(decoder.waiting());

    decoder.feed(esc);
    EXPECT_FALSE(decoder.next(false));
    const auto escape = decoder.next(true);
    ASSERT_TRUE(escape);
    EXPECT_EQ(escape->code, 27);
    EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoder, AVeryLongSequenceFedInPiecesIsOneKey) {
    KeyDecoder decoder;
    decoder.feed(csi);
    for (int i = 0; i < 1000; ++i) {
        decoder.feed(std::string(100, '1') + ";");
        ASSERT_FALSE(decoder.next(false));
    }
    decoder.feed(
        "5D"
        "8");
    const auto sequence = decoder.next(false);
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->code, 0);
    EXPECT_FALSE(sequence->left);
    const auto eight = decoder.next(false);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->code, '8');
}

}  // namespace
