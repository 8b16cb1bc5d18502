// SPDX-License-Identifier: MIT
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

// The Left flag is tested before the code, because a Left key can carry code 0 (see namedKeys) and
// would otherwise look like a key without a character. As -1 it stays apart from the 0 that
// Ctrl-Left gives.
std::vector<int> written(const std::vector<Key>& keys) {
    std::vector<int> out;
    for (const Key& key : keys) out.push_back(key.left ? left : key.code);
    return out;
}

std::string describe(const std::vector<int>& keys) {
    std::ostringstream out;
    // Both arms of the conditional must be std::string: a literal and the result of to_string have
    // no other common type here.
    for (int key : keys) out << (key == left ? std::string("Left") : std::to_string(key)) << ' ';
    return out.str();
}

std::string hex(const std::string& bytes) {
    std::ostringstream out;
    // The loop variable is unsigned so that a byte such as 0xE9 prints as e9; a negative char
    // would widen to ffffffe9. The cast to int makes the stream print a number instead of the
    // character itself.
    for (unsigned char byte : bytes) out << std::hex << static_cast<int>(byte) << ' ';
    return out.str();
}

struct BurstCase {
    const char* what;
    std::string bytes;  // written by the terminal in one go, then a pause
    std::vector<int> keys;
};

// The decoder comes from the caller and is shared by a table's cases, so a case also checks that
// the one before it left nothing behind. The bytes must be settled by a pause at the end, since
// Esc alone is expected to give 27 although next(Pause::none) holds it back.
void expectKeys(KeyDecoder& decoder, const BurstCase& c) {
    // The streamed message is evaluated only when the comparison fails, so the second decoding, by
    // the same decoder, happens just then.
    EXPECT_EQ(written(kw::decodeKeys(decoder, c.bytes)), c.keys)
        << c.what << ": bytes " << hex(c.bytes) << "\nexpected " << describe(c.keys) << "\ngot "
        << describe(written(kw::decodeKeys(decoder, c.bytes)));
}

// A std::string and not a literal, so that + joins it to the literals in the tables. It must stay
// above csi and ss3, which are initialised from it in order of definition.
const std::string esc = "\x1b";
const std::string csi = esc + "[";
const std::string ss3 = esc + "O";

// A terminal description's names, as an xterm and a Linux console give them
// (the console's F1 does not follow the control-sequence form).
std::vector<kw::NamedSequence> namedKeys() {
    // Each entry pairs a sequence with a key as {code, left}. ESC [ M is also how an X10 mouse
    // report begins, so naming it decides whether the bytes after it are typed or swallowed. ESC [
    // [ A runs one byte past the point where the control-sequence form would end, at the second
    // bracket.
    return {
        {ss3 + "D", Key{0, true}},    {csi + "D", Key{0, true}},   {ss3 + "M", Key{13, false}},
        {ss3 + "y", Key{0, false}},  // a vt100 names this one F0: it is the keypad's 9
        {csi + "15~", Key{0, false}}, {csi + "[A", Key{0, false}}, {csi + "M", Key{0, false}},
        {"\x7f", Key{8, false}},  // single bytes stay characters
    };
}

// Malformed input and unmapped input are told apart: bytes that form no UTF-8 character give no
// key at all, while a valid character without a glyph gives one key of code 0. So E2 82 AC
// followed by b gives 0 and 'b', but E2 82 followed by x gives just 'x'. A mapped character gives
// its code page 437 code: C3 A9 is U+00E9 and comes out as 0x82.
TEST(KeyDecoder, BurstsOfBytesBecomeKeys) {
    // Literals are split after a hex escape when the next character is a hex digit, because the
    // escape takes every hex digit that follows: "\xe9" "567" written as one literal would be a
    // single escape too large for a char.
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
        {"bracketed paste: the text as typed", csi + "200~" + "12" + csi + "201~", {'1', '2'}},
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
    // One decoder takes the whole table in order. The case ending in E2 82, for example, is
    // followed by a lone Esc, which must still come out as a single 27.
    KeyDecoder decoder;
    for (const BurstCase& c : cases) expectKeys(decoder, c);
}

// Answers and notices a terminal sends between typed keys: none is a key,
// and none costs the keys around it.
TEST(KeyDecoder, TerminalRepliesAreNoKeys) {
    // A string opened by ESC and one of ] P _ ^ X swallows its text up to BEL or ESC \. Another
    // control ends it too but is then read for itself: "5 ESC ]abc CR" gives '5' and 13. In E2 9C
    // 94 the middle byte is part of a character, so the string goes on. For sequences ending in R
    // the parameters decide: 1;5R has two and is a position report, 2R has one and is a key of
    // code 0.
    const std::vector<BurstCase> cases = {
        {"a colour report ended by ST", "5" + esc + "]11;rgb:ffff/ffff/ffff" + esc + "\\" + "6", {'5', '6'}},
        {"a colour report ended by BEL", "5" + esc + "]10;rgb:0000/0000/0000\a" + "6", {'5', '6'}},
        {"DCS, APC, PM and SOS strings",
         "1" + esc + "P1$r0m" + esc + "\\" + "2" + esc + "_Gi=1;OK" + esc + "\\" + "3" + esc + "^pm" + esc +
             "\\" + "4" + esc + "Xsos\a" + "5",
         {'1', '2', '3', '4', '5'}},
        {"UTF-8 text, ended by the control ST in UTF-8",
         "5" + esc +
             "]l\xc3\xa9t\xc3\xa9\xc2\x9c"
             "6",
         {'5', '6'}},
        {"0x9C inside a UTF-8 character ends nothing",
         esc + "]l\xe2\x9c\x94" + esc +
             "\\"
             "7",
         {'7'}},
        {"a string a control code ends: the control is read", "5" + esc + "]abc\r", {'5', 13}},
        {"a string another sequence ends", esc + "]abc" + csi + "D" + esc + "P" + esc, {left, 27}},
        {"a string without its end", "5" + esc + "]11;rgb:ff", {'5'}},
        {"a string far longer than what is kept",
         esc + "]52;c;" + std::string(100000, 'A') + "\a" + "8",
         {'8'}},
        {"focus in and out", "5" + csi + "I" + csi + "O" + "6", {'5', '6'}},
        {"cursor positions, also in the form of F3 with Ctrl",
         "5" + csi + "24;80R" + csi + "1;5R" + csi + "?24;80;1R" + "6",
         {'5', '6'}},
        {"device attributes", "5" + csi + "?62;22c" + csi + ">41;380;0c" + "6", {'5', '6'}},
        {"status, mode, window and keyboard-protocol reports",
         csi + "0n" + csi + "?2004;1$y" + csi + "8;25;80t" + csi + "?1u" + "6",
         {'6'}},
        {"not reports: F3 unmodified, device attributes asked, a lone R parameter",
         ss3 + "R" + csi + "c" + csi + "2R",
         {0, 0, 0}},
    };
    // Sharing the decoder matters after the string without its end: were it still open, the next
    // case would start inside it.
    KeyDecoder decoder;
    for (const BurstCase& c : cases) expectKeys(decoder, c);
}

// The mouse is not enabled, yet a terminal may report it: no report is a key.
TEST(KeyDecoder, MouseReportsAreNoKeys) {
    // After ESC [ M the next three bytes belong to the report whatever they are, so 1B 7F FF
    // starts no sequence and types nothing, and z is the first key. With numbers before the M, it
    // takes three of them to make a report: 32;10;5M is dropped, while 2M, 1;2M and ;1;2M, whose
    // first parameter is empty, are each a key of code 0.
    const std::vector<BurstCase> cases = {
        {"X10: ESC [ M and three bytes", "5" + csi + "M !!" + "z", {'5', 'z'}},
        {"X10 with any bytes", csi + "M\x1b\x7f\xff" + "z", {'z'}},
        {"X10 cut short by the pause", "5" + csi + "M!", {'5'}},
        {"SGR press and release", "5" + csi + "<0;10;20M" + csi + "<0;10;20m" + "6", {'5', '6'}},
        {"SGR wheel with modifiers, far columns", csi + "<84;300;145M" + "7", {'7'}},
        {"urxvt: three numbers and M", csi + "32;10;5M" + "8", {'8'}},
        {"not the mouse: one or two numbers and M", csi + "2M" + csi + "1;2M" + csi + ";1;2M", {0, 0, 0}},
    };
    // The report cut short after one byte is given up at the pause. If it still waited for two
    // more bytes, the next case would lose its '5' and its ESC.
    KeyDecoder decoder;
    for (const BurstCase& c : cases) expectKeys(decoder, c);
}

// What a terminal in 8-bit mode sends: each C1 control as its 7-bit form,
// so a sequence or string in that form types nothing either.
TEST(KeyDecoder, EightBitControlsAreTheirSevenBitForms) {
    // A C1 control is the character after ESC plus 0x40: '[' is 0x5B and gives 0x9B, 'O' is 0x4F
    // and gives 0x8F, '\' is 0x5C and gives 0x9C. In UTF-8 each takes two bytes, C2 and then the
    // code.
    const std::string csi8 = "\xc2\x9b";  // U+009B, CSI, in UTF-8
    const std::string ss38 = "\xc2\x8f";
    const std::string st8 = "\xc2\x9c";
    // The lead byte C2 makes the difference here: C2 9B opens a sequence, but a bare 9B is
    // malformed UTF-8 and is dropped alone, so the "1;5D" after it types four characters. C2 85,
    // and C2 9C with no string open, each give a key of code 0.
    const std::vector<BurstCase> cases = {
        {"CSI D: Left", csi8 + "D", {left}},
        {"CSI with parameters: one key, the parameters type nothing",
         "5" + csi8 + "1;5D" + "6",
         {'5', 0, '6'}},
        {"SS3: the keypad", ss38 + "p" + ss38 + "M", {'0', 13}},
        {"reports after CSI", csi8 + "?62;22c" + csi8 + "24;80R" + csi8 + "I" + "9", {'9'}},
        {"a mouse report after CSI", csi8 + "M !!" + csi8 + "<0;3;4M" + "z", {'z'}},
        {"OSC ended by ST",
         "5\xc2\x9d"
         "11;rgb:ffff/ffff/ffff" +
             st8 + "6",
         {'5', '6'}},
        {"OSC ended by ESC \\ and by BEL",
         "\xc2\x9d"
         "l" +
             esc + "\\" +
             "\xc2\x9d"
             "l\a" +
             "7",
         {'7'}},
        {"DCS, APC, PM and SOS",
         "\xc2\x90"
         "1$r0m" +
             st8 +
             "\xc2\x9f"
             "Gi=1;OK" +
             st8 +
             "\xc2\x9e"
             "pm" +
             st8 +
             "\xc2\x98"
             "sos\a" +
             "8",
         {'8'}},
        {"a C1 control ends a string and is read afresh",
         esc + "]abc" + csi8 + "D" +
             "\xc2\x9d"
             "x" +
             csi8 + "D",
         {left, left}},
        {"NEL, ST alone: one key without a character each", "\xc2\x85" + st8 + "1", {0, 0, '1'}},
        {"CSI cut short by the pause", csi8 + "1;", {0}},
        {"a raw 0x9B is not UTF-8: it alone is dropped",
         "\x9b"
         "5",
         {'5'}},
        {"a raw 0x9B stays invalid, what follows types",
         "\x9b"
         "1;5D",
         {'1', ';', '5', 'D'}},
    };
    KeyDecoder utf8;
    for (const BurstCase& c : cases) expectKeys(utf8, c);

    // In Latin-1 the same controls are single bytes, so the 0x9B that is invalid above now opens a
    // sequence. E9 is a letter (0x82) when typed but mere data inside a mouse report, where three
    // of them vanish.
    const std::vector<BurstCase> latin1Cases = {
        {"CSI D: Left",
         "\x9b"
         "D",
         {left}},
        {"CSI with parameters",
         "5\x9b"
         "1;5D"
         "6",
         {'5', 0, '6'}},
        {"SS3: the keypad",
         "\x8f"
         "q",
         {'1'}},
        {"OSC ended by ST",
         "5\x9d"
         "11;rgb:ffff/ffff/ffff\x9c"
         "6",
         {'5', '6'}},
        {"DCS ended by ESC \\",
         "\x90"
         "1$r0m" +
             esc + "\\" + "7",
         {'7'}},
        {"a mouse report after CSI",
         "\x9b"
         "M\xe9\xe9\xe9"
         "z",
         {'z'}},
        {"CSI ends a string",
         "\x9d"
         "abc\x9b"
         "D",
         {left}},
        {"NEL alone", "\x85", {0}},
        {"letters are still letters",
         "\xe9\x9b"
         "D\xe9",
         {0x82, left, 0x82}},
    };
    // The first argument is the list of named sequences, empty here; the second names the
    // character set that decides what the bytes from 0x80 up mean.
    KeyDecoder latin1({}, "ISO-8859-1");
    for (const BurstCase& c : latin1Cases) expectKeys(latin1, c);

    // In KOI8-R 0x80-0x9F are letters and lines, never controls.
    KeyDecoder cyrillic({}, "KOI8-R");
    // Here 0x9B is U+2321, which is 0xF5 in code page 437. Read as CSI, the two bytes would give
    // Left instead.
    expectKeys(cyrillic, {"KOI8-R 0x9B is a glyph, D types",
                          "\x9b"
                          "D",
                          {0xF5, 'D'}});

    // The description's names match a control in its 7-bit form.
    KeyDecoder named(namedKeys());
    // C2 9B M has to match the entry written as ESC [ M. If it did not, it would open a mouse
    // report and the '!' would be swallowed.
    expectKeys(named, {"ESC [ M named as a key, sent as CSI M", csi8 + "M" + "!", {0, '!'}});
    // Without the name the sequence would end at the second bracket and the A would be typed as a
    // character.
    expectKeys(named, {"a named sequence longer than the form", csi8 + "[A" + "1", {0, '1'}});
}

TEST(KeyDecoder, TheKeyboardProtocolsUnmodifiedKeysAreTheirCharacters) {
    // The number before u is a code point: 233 is U+00E9 and gives 0x82, 960 is U+03C0 and gives
    // 0xE3, and 127 gives 8 just as the byte 7F does. A second parameter of 1 means no modifier,
    // so 50;1u is '2', but 97;5u is a key without a character. 1114112 is 0x110000, one past the
    // last code point, and gives 0 too.
    const std::vector<BurstCase> cases = {
        {"digits, without and with the modifier that means none", csi + "49u" + csi + "50;1u", {'1', '2'}},
        {"Enter, Tab, Backspace, Esc",
         csi + "13u" + csi + "9u" + csi + "127u" + csi + "27;1u",
         {13, 9, 8, 27}},
        {"a letter through code page 437", csi + "233u" + csi + "960u", {0x82, 0xE3}},
        {"modifiers, key events, functional keys, no code: code 0",
         csi + "97;5u" + csi + "13;1:3u" + csi + "57414u" + csi + "u" + csi + "1114112u" + csi + "1u",
         {0, 0, 0, 0, 0, 0}},
    };
    KeyDecoder decoder;
    for (const BurstCase& c : cases) expectKeys(decoder, c);
}

// Bytes as they arrive over a slow link: each step's bytes, then a pause of
// the given length (none: the next bytes follow at once).
struct Arrival {
    std::string bytes;
    // Pause::none adds no wait: the next arrival joins whatever is still held.
    kw::Pause pause;
};

// The expected keys are those of all the arrivals together, including what a closing long pause
// settles.
struct TimedCase {
    const char* what;
    std::vector<Arrival> arrivals;
    std::vector<int> keys;
};

TEST(KeyDecoder, CharactersAndStringsWaitForTheLongPause) {
    using kw::Pause;
    // The short pause settles an Esc or an unfinished control sequence: ESC [ 1;5 becomes a key of
    // code 0 and a later D is typed. It leaves characters and strings open, so C3, a short pause
    // and A9 still make 0x82. At the long pause the held part is dropped: after E2 82 the late AC
    // is a stray continuation byte, is dropped as well, and the 6 behind it is typed.
    const std::vector<TimedCase> cases = {
        {"an Esc at the short pause", {{esc, Pause::escapeDelay}, {"1", Pause::none}}, {27, '1'}},
        {"a sequence at the short pause", {{csi + "1;5", Pause::escapeDelay}, {"D", Pause::none}}, {0, 'D'}},
        {"a character split by the short pause",
         {{"5\xc3", Pause::escapeDelay},
          {"\xa9"
           "6",
           Pause::none}},
         {'5', 0x82, '6'}},
        {"a four-byte character split twice",
         {{"\xf0\x9f", Pause::escapeDelay},
          {"\x98", Pause::escapeDelay},
          {"\x80"
           "1",
           Pause::none}},
         {0, '1'}},
        {"a character given up at the long pause costs nothing after it",
         {{"5\xe2\x82", Pause::longDelay},
          {"\xac"
           "6",
           Pause::none}},
         {'5', '6'}},
        {"a string split by short pauses, even at its ST",
         {{"5" + esc + "]11;rgb:ff", Pause::escapeDelay},
          {"ff/ffff" + esc, Pause::escapeDelay},
          {"\\6", Pause::none}},
         {'5', '6'}},
        {"a string given up at the long pause costs nothing after it",
         {{"5" + esc + "]11;rgb:ff", Pause::longDelay}, {"6", Pause::none}},
         {'5', '6'}},
        {"a C1 control split by the short pause",
         {{"\xc2", Pause::escapeDelay},
          {"\x9b"
           "D",
           Pause::none}},
         {left}},
        {"an ST split by the short pause",
         {{"5\xc2\x9d"
           "11;rgb:ff\xc2",
           Pause::escapeDelay},
          {"\x9c"
           "6",
           Pause::none}},
         {'5', '6'}},
        {"a long string given up at the long pause",
         {{esc + "P" + std::string(5000, 'x'), Pause::escapeDelay},
          {std::string(5000, 'y'), Pause::longDelay},
          {"7", Pause::none}},
         {'7'}},
    };
    for (const TimedCase& c : cases) {
        // A new decoder for each case, so the timing of one cannot touch the next.
        KeyDecoder decoder;
        std::vector<Key> keys;
        for (const Arrival& arrival : c.arrivals) {
            // Complete keys are taken first with Pause::none, and only then is the pause applied
            // to what is still held, as when a reader runs out of bytes and waits.
            decoder.feed(arrival.bytes);
            while (const auto key = decoder.next(Pause::none)) keys.push_back(*key);
            // Going on here keeps an unfinished sequence open for the next arrival.
            if (arrival.pause == Pause::none) continue;
            while (const auto key = decoder.next(arrival.pause)) keys.push_back(*key);
        }
        while (const auto key = decoder.next(Pause::longDelay)) keys.push_back(*key);
        EXPECT_EQ(written(keys), c.keys) << c.what << "\ngot " << describe(written(keys));
    }
}

TEST(KeyDecoder, HeldBytesSayWhichPauseDecidesThem) {
    struct Held {
        std::string bytes;
        kw::Pause wanted;
    };
    // The outermost unfinished item decides, not the last byte. A lone Esc wants the short pause,
    // but an Esc inside an open string wants the long one, since it may be the first half of the
    // ST that closes it. C2 alone could behave like C3, yet C2 9B is already a CSI and so wants
    // the short pause.
    const std::vector<Held> cases = {
        {esc, kw::Pause::escapeDelay},
        {csi + "1;", kw::Pause::escapeDelay},
        {"\xc3", kw::Pause::longDelay},
        {esc + "]11;", kw::Pause::longDelay},
        {esc + "]11;" + esc, kw::Pause::longDelay},
        {"\xc2\x9b"
         "1;",
         kw::Pause::escapeDelay},
        {"\xc2\x9d"
         "11;",
         kw::Pause::longDelay},
    };
    for (const Held& held : cases) {
        // The held bytes are left unsettled on purpose, so a reused decoder would run one case
        // into the next.
        KeyDecoder decoder;
        decoder.feed(held.bytes);
        EXPECT_FALSE(decoder.next(kw::Pause::none));
        // Which pause is wanted is a question only while bytes are held, so the test stops here if
        // none are.
        ASSERT_TRUE(decoder.waiting()) << hex(held.bytes);
        EXPECT_EQ(decoder.pauseWanted(), held.wanted) << hex(held.bytes);
    }
}

TEST(KeyDecoder, TheTerminalDescriptionNamesKeysBeyondTheForm) {
    // The keypad's fixed meaning beats the description: ESC O y is named with code 0 and still
    // gives '9'. After ESC [ [ the decoder may be on the way to the named ESC [ [ A; a Z rules
    // that out, so the part before it becomes one key of code 0 and the Z is typed.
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
    // Each byte is a whole character here, with no lead or continuation bytes: E9 gives 0x82, FC
    // gives 0x81 and BD gives 0xAB. 0x85 is a control in this set, so it is a key without a
    // character.
    const std::vector<BurstCase> cases = {
        {"Latin-1 e-acute, u-umlaut, one half", "\xe9\xfc\xbd", {0x82, 0x81, 0xAB}},
        {"Latin-1 with keys around it", "1\xe9" + csi + "1;5D" + "2", {'1', 0x82, 0, '2'}},
        {"a Latin-1 control code: no glyph", "\x85", {0}},
    };
    KeyDecoder latin1({}, "ISO-8859-1");
    for (const BurstCase& c : cases) expectKeys(latin1, c);

    // The bare byte 9C closes the string, and the E9 bytes before it are the string's text, not
    // typed letters.
    expectKeys(latin1, {"ST as one Latin-1 code", "5" + esc + "]l\xe9t\xe9\x9c" + "6", {'5', '6'}});

    KeyDecoder cyrillic({}, "KOI8-R");
    expectKeys(cyrillic, {"KOI8-R box drawing", "\x80\x81", {0xC4, 0xB3}});
    expectKeys(cyrillic, {"0x9C is a KOI8-R character, not ST",
                          esc +
                              "]l\x9c"
                              "5" +
                              esc +
                              "\\"
                              "6",
                          {'6'}});

    // The C locale says nothing about 8-bit bytes: terminals send UTF-8.
    KeyDecoder ascii({}, "ANSI_X3.4-1968");
    // ANSI_X3.4-1968 is the name glibc gives the C locale's character set. C3 A9 is read as UTF-8
    // and the lone E9 is dropped as malformed, where Latin-1 would have made it a letter.
    expectKeys(ascii, {"UTF-8 under the C locale",
                       "\xc3\xa9\xe9"
                       "5",
                       {0x82, '5'}});
}

TEST(KeyDecoder, EscWaitsOnlyForThePause) {
    KeyDecoder decoder;
    decoder.feed(esc);
    EXPECT_FALSE(decoder.next(kw::Pause::none)) << "an Esc may still begin a sequence";
    EXPECT_TRUE(decoder.waiting());
    // These bytes join the Esc still held from the first feed; no pause has come between them.
    decoder.feed("[1;5");
    EXPECT_FALSE(decoder.next(kw::Pause::none)) << "a sequence that has not ended";
    // The D completes ESC [ 1;5 D, and the 7 must stay queued as a key of its own.
    decoder.feed("D7");
    const auto ctrlLeft = decoder.next(kw::Pause::none);
    ASSERT_TRUE(ctrlLeft);
    EXPECT_EQ(ctrlLeft->code, 0);
    // The modifier parameter keeps this from being the plain Left key, although the sequence ends
    // in the same D.
    EXPECT_FALSE(ctrlLeft->left);
    const auto seven = decoder.next(kw::Pause::none);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->code, '7');
    EXPECT_FALSE(decoder.waiting());

    // The same byte again, now with a pause after it: nothing has followed, so it becomes the Esc
    // key, and the decoder holds nothing more.
    decoder.feed(esc);
    EXPECT_FALSE(decoder.next(kw::Pause::none));
    const auto escape = decoder.next(kw::Pause::escapeDelay);
    ASSERT_TRUE(escape);
    EXPECT_EQ(escape->code, 27);
    EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoder, AVeryLongSequenceFedInPiecesIsOneKey) {
    KeyDecoder decoder;
    decoder.feed(csi);
    // A thousand pieces of 101 bytes make 101,000 bytes of parameters. None of the pieces may
    // yield a key, however much of the sequence the decoder keeps.
    for (int i = 0; i < 1000; ++i) {
        decoder.feed(std::string(100, '1') + ";");
        ASSERT_FALSE(decoder.next(kw::Pause::none));
    }
    // The D ends the sequence and the 8 in the same feed is typed, so neither the length nor the
    // piecemeal feeding costs the character behind it.
    decoder.feed(
        "5D"
        "8");
    const auto sequence = decoder.next(kw::Pause::none);
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->code, 0);
    // The final D alone would mean Left; the parameters before it must still count after so many
    // bytes.
    EXPECT_FALSE(sequence->left);
    const auto eight = decoder.next(kw::Pause::none);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->code, '8');
}

}  // namespace
