// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ExactReference.h"
#include "NumberTexts.h"
#include "base/Failure.h"
#include "numbers/Mask.h"
#include "ExtendedText.h"

namespace kw {
namespace {

const Text distanceMask = "######.###  #######.####   #######.####  #######.####    ####.####   ###.######";
const Text eflMask = "######.###  #######.####   #######.####   #######.####  ####.####   ###.######";

struct FieldCase {
    Text field;
    Extended value;
    Text text;
};

Text formatAlone(const Text& field, Extended value) {
    FieldMask mask;
    mask.useMask(field);
    return mask.formatField(value);
}

// Values are held in single precision first, as the sweeps store them.
TEST(FormatField, SingleFields) {
    const FieldCase cases[] = {
        {"######.###", 0.0f, "     0.000"},
        {"######.###", 100.0f, "   100.000"},
        {"######.###", 99.9996f, "   100.000"},
        {"######.###", -12.5f, "   -12.500"},
        {"######.###", 0.0005f, "     0.001"},
        {"######.###", -0.0004f, "    -0.000"},
        {"######.###", 999999.0f, "999999.000"},
        {"######.###", -99999.0f, "-99999.000"},
        {"######.###", 1234567.0f, "%1234567.000"},
        {"######.###", -100000.0f, "%-100000.000"},
        {"#######.####", 105.2631607f, "    105.2632"},
        {"#######.####", -2.63f, "     -2.6300"},
        {"#######.####", 0.00005f, "      0.0000"},
        {"#######.####", -999999.0f, "-999999.0000"},
        {"#######.####", 12345678.0f, "%12345678.0000"},
        {"####.####", 9999.99f, "9999.9902"},
        {"####.####", -999.99996f, "-999.9999"},
        {"####.####", 10000.0f, "%10000.0000"},
        {"###.######", 0.0421f, "  0.042100"},
        {"###.######", -100.25f, "%-100.250000"},
        // Rounding carries through every nine and makes a new digit.
        {"####.####", 9999.99995_ext, "%10000.0000"},
        {"###.######", -0.0000005_ext, " -0.000001"},
        // Huge values keep all their integer digits: 18 exact, then zeros.
        {"######.###", 0x1.fffffep127f, "%340282346638528860000000000000000000000.000"},
        // A tie at the 19th digit goes to the even 18th before the field
        // rounding: 123456749999999999.5 shows ...50000000000, not ...49999999999.
        {"###.######", 123456749999999999.5_ext, "%123456750000000000.000000"},
        {"###.######", 123456749999999998.5_ext, "%123456749999999998.000000"},
        // Unrounded difference of two singles, as the derived columns give it.
        {"####.####", Extended(105.2631607f) - Extended(100.0f), "   5.2632"},
        // Field forms beyond the system masks.
        {"###", 7.5f, "  8"},
        {"###", 0.4f, "  0"},
        {"###.", 12.0f, " 12."},
        {".##", 0.5f, ".50"},
        {".##", -0.5f, "%-.50"},
        {"#.##", -0.5f, "-.50"},
        {"#.##", 0.125f, "0.13"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatAlone(c.field, c.value), c.text)
            << c.field << " with " << static_cast<double>(c.value);
    }
}

// The extended values next to 1, 10, 1000 and 10^6 in each field of the
// table masks: the ones below round to 18 digits with a new leading digit,
// and the field shows the power of ten itself (0.999... is 1.0000, not
// 0.1000).
TEST(FormatField, JustBelowAPowerOfTenThePointMovesWithTheCarry) {
    const Text fields[] = {"######.###", "#######.####", "####.####", "###.######"};
    struct Case {
        Extended value;
        Text texts[4];  // in the fields above
    };
    const Case cases[] = {
        {(1.0_ext - 0x1p-64_ext), {"     1.000", "      1.0000", "   1.0000", "  1.000000"}},
        {(1.0_ext + 0x1p-63_ext), {"     1.000", "      1.0000", "   1.0000", "  1.000000"}},
        {(10.0_ext - 0x1p-60_ext), {"    10.000", "     10.0000", "  10.0000", " 10.000000"}},
        {(10.0_ext + 0x1p-60_ext), {"    10.000", "     10.0000", "  10.0000", " 10.000000"}},
        {(1000.0_ext - 0x1p-54_ext), {"  1000.000", "   1000.0000", "1000.0000", "%1000.000000"}},
        {(1000.0_ext + 0x1p-54_ext), {"  1000.000", "   1000.0000", "1000.0000", "%1000.000000"}},
        {(1e6_ext - 0x1p-44_ext), {"%1000000.000", "1000000.0000", "%1000000.0000", "%1000000.000000"}},
        {(1e6_ext + 0x1p-44_ext), {"%1000000.000", "1000000.0000", "%1000000.0000", "%1000000.000000"}},
        {-(1.0_ext - 0x1p-64_ext), {"    -1.000", "     -1.0000", "  -1.0000", " -1.000000"}},
        {-(10.0_ext - 0x1p-60_ext), {"   -10.000", "    -10.0000", " -10.0000", "-10.000000"}},
        {-(1000.0_ext - 0x1p-54_ext), {" -1000.000", "  -1000.0000", "%-1000.0000", "%-1000.000000"}},
        {-(1e6_ext - 0x1p-44_ext), {"%-1000000.000", "%-1000000.0000", "%-1000000.0000", "%-1000000.000000"}},
        // The focal shift of a point 1e-19 before a lens of EFL 1.
        {Extended(1.0f) - Extended(1e-19f), {"     1.000", "      1.0000", "   1.0000", "  1.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(extendedText(c.value));
        const kwref::Exact digits = kwref::eighteen(test::exactOf(c.value));
        const bool negative = binaryForm(c.value).negative;
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            const Text text = formatAlone(fields[i], c.value);
            EXPECT_EQ(text, c.texts[i]) << fields[i];
            const auto point = fields[i].find('.');
            EXPECT_EQ(text, kwref::fieldFrom(digits, negative, false, static_cast<int>(point),
                                             static_cast<int>(fields[i].size() - point - 1), true))
                << fields[i];
        }
    }
}

// Values a hair below a half in the field's first dropped place: within
// half a unit of the 18th digit the 18 digits round up to the half, which
// then rounds up; a little further below, both roundings keep the digit.
TEST(FormatField, EighteenDigitsFirstAlsoForSmallValues) {
    const FieldCase cases[] = {
        {"##.#", 0x1p-2_ext - 0x1p-62_ext, " 0.3"},
        {"##.#", 0x1p-2_ext - 0x1p-55_ext, " 0.2"},
        {"####.####", 0x1p-5_ext - 0x1p-66_ext, "   0.0313"},
        {"####.####", 0x1p-5_ext - 0x1p-60_ext, "   0.0312"},
        {"###.######", -(0x1p-7_ext - 0x1p-68_ext), " -0.007813"},
        {"###.######", -(0x1p-7_ext - 0x1p-62_ext), " -0.007812"},
        {"######.###", 12345.0625_ext - 0x1p-49_ext, " 12345.063"},
        {"######.###", 12345.0625_ext - 0x1p-40_ext, " 12345.062"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatAlone(c.field, c.value), c.text) << c.field << " with " << extendedText(c.value);
}

TEST(FormatField, ZeroIsNeverNegativeButRoundedNegativesAre) {
    const FieldCase cases[] = {
        {"######.###", -0.0f, "     0.000"},       {"#######.####", -0.0_ext, "      0.0000"},
        {"######.###", -0.0001f, "    -0.000"},    {"#######.####", -0.00001f, "     -0.0000"},
        {"###.######", -0.0000001f, " -0.000000"}, {"###", -0.2f, " -0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatAlone(c.field, c.value), c.text)
            << c.field << " with " << static_cast<double>(c.value);
    }
}

// Not a number cannot come from the sweeps; the field then names it.
TEST(FormatField, NotFiniteNamesItself) {
    const FieldCase cases[] = {
        {"######.###", Extended(std::numeric_limits<double>::quiet_NaN()), "       NAN"},
        {"######.###", Extended(std::numeric_limits<double>::infinity()), "       INF"},
        {"####.####", -Extended(std::numeric_limits<double>::infinity()), "     -INF"},
        {"##", Extended(std::numeric_limits<double>::infinity()), "INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatAlone(c.field, c.value), c.text) << c.field;
}

struct RowCase {
    const Text* mask;
    std::vector<Extended> values;
    std::vector<Text> pieces;
    Text row;
};

TEST(FormatField, WholeRows) {
    const RowCase cases[] = {
        {&distanceMask,
         {100.0f, 105.2631607f, 105.2631607f, 0.0f, 5.263161f, 0.0421f},
         {"   100.000  ", "    105.2632   ", "    105.2632  ", "      0.0000    ", "   5.2632   ",
          "  0.042100"},
         "   100.000      105.2632       105.2632        0.0000       5.2632     0.042100"},
        {&eflMask,
         {25.0f, 27.8f, 25.5f, 2.3f, -22.2f, 0.0315f},
         {"    25.000  ", "     27.8000   ", "     25.5000   ", "      2.3000  ", " -22.2000   ",
          "  0.031500"},
         "    25.000       27.8000        25.5000         2.3000   -22.2000     0.031500"},
    };
    for (const auto& c : cases) {
        FieldMask mask;
        mask.useMask(*c.mask);
        Text row;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            const Text piece = mask.formatField(c.values[i]);
            EXPECT_EQ(piece, c.pieces[i]) << "field " << i + 1;
            row += piece;
        }
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(row.size(), c.mask->size());
    }
}

TEST(FormatField, OverflowWidensTheRow) {
    FieldMask mask;
    mask.useMask(distanceMask);
    const Extended values[] = {1234567.0f, 105.2631607f, 105.2631607f, 0.0f, 5.263161f, 0.0421f};
    Text row;
    for (Extended value : values) row += mask.formatField(value);
    EXPECT_EQ(row.size(), 81u);
    EXPECT_EQ(row.substr(0, 14), "%1234567.000  ");
    EXPECT_EQ(row.substr(row.size() - 10), "  0.042100");
}

TEST(FormatField, SeventhValueUsesTheFirstFieldAgain) {
    FieldMask mask;
    mask.useMask(distanceMask);
    for (int i = 0; i < 6; ++i) mask.formatField(1.0f);
    EXPECT_EQ(mask.formatField(100.0f), "   100.000  ");
    EXPECT_EQ(mask.formatField(-2.63f), "     -2.6300   ");

    // A new mask starts at its first field even in the middle of a row.
    mask.useMask(eflMask);
    EXPECT_EQ(mask.formatField(25.0f), "    25.000  ");
}

TEST(FormatField, SettingAMaskAgainStartsAtItsFirstField) {
    FieldMask mask;
    mask.useMask(distanceMask);
    mask.formatField(1.0f);
    mask.formatField(1.0f);
    mask.useMask(distanceMask);
    EXPECT_EQ(mask.formatField(100.0f), "   100.000  ");
    // Another mask is read anew: its fourth piece carries its own blanks.
    mask.useMask(eflMask);
    for (int i = 0; i < 3; ++i) mask.formatField(1.0f);
    EXPECT_EQ(mask.formatField(2.3f), "      2.3000  ");
}

TEST(FormatField, LiteralTextAroundFields) {
    FieldMask mask;
    mask.useMask("x=##.# y=.## end");
    EXPECT_EQ(mask.formatField(1.25f), "x= 1.3 y=");
    EXPECT_EQ(mask.formatField(0.5f), ".50 end");
    // Back to the start: the leading literal text comes again.
    EXPECT_EQ(mask.formatField(-3.0f), "x=-3.0 y=");
    // A point that no "#" follows after a field is literal text.
    mask.useMask("##.#. ##");
    EXPECT_EQ(mask.formatField(2.0f), " 2.0. ");
    EXPECT_EQ(mask.formatField(2.0f), " 2");
}

// A piece is the same whether the room after it is ample (short runs go
// as fixed-size blocks past the piece's end) or exactly its length (each
// run as long as it is), and nothing is written beyond the room given.
TEST(FormatField, SamePieceInAmpleAndInExactRoom) {
    const FieldCase cases[] = {
        {"######.###", 0.0f, ""},
        {"######.###", -12.5f, ""},
        {"######.###", 1234567.0f, ""},
        {"###.######", 0.0421f, ""},
        {"#######.####", 0.00005f, ""},
        {"  ####.####  ", -999.99996f, ""},
        {"#.################", 0.1f, ""},
        {"##################.#", 3.0f, ""},
        {"#####################.#################", -0.000123f, ""},
        {"######", 42.0f, ""},
        {".####", 0.5f, ""},
        {"######.###", 0x1.fffffep127f, ""},
    };
    for (const FieldCase& c : cases) {
        FieldMask ample;
        ample.useMask(c.field);
        std::vector<char> room(FieldMask::rowPieceCapacity, 'x');
        const std::size_t length = ample.formatField(c.value, room.data(), room.size());
        ASSERT_LE(length, room.size()) << c.field;
        const Text piece(room.data(), length);
        EXPECT_EQ(piece, formatAlone(c.field, c.value)) << c.field;

        FieldMask exact;
        exact.useMask(c.field);
        std::vector<char> tight(length + 8, 'x');
        EXPECT_EQ(exact.formatField(c.value, tight.data(), length), length);
        EXPECT_EQ(Text(tight.data(), length), piece) << c.field;
        EXPECT_EQ(Text(tight.data() + length, 8), "xxxxxxxx") << c.field;
    }
}

TEST(FormatField, MaskWithoutFieldIsIllegal) {
    for (const Text& text : {Text(), Text("   "), Text(". . x")}) {
        FieldMask mask;
        mask.useMask(text);
        try {
            mask.formatField(1.0f);
            ADD_FAILURE() << "no failure for mask \"" << text << '"';
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.errorNumber(), 5);
        }
    }
}

}  // namespace
}  // namespace kw
