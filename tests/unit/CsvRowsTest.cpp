// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "numbers/ExactText.h"
#include "script/CsvOutput.h"

namespace kw {
namespace {

class TextOutput final : public ScriptOutput {
   public:
    void write(std::string_view text) override { written.append(text); }
    std::string written;
};

// A row keeps the texts of the values it shares with the row before: each
// row must still read as if its texts were made afresh, whether the value
// came back, changed by a unit, or changed only its sign.
TEST(CsvRows, KeptTextsAreTheTextsOfEachRowsOwnValues) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        float stored;
        double derived;
    } rows[] = {
        {1.5f, 1.5},
        {1.5f, 1.5},
        {-0.0f, -0.0},
        {0.0f, 0.0},
        {0.0f, 0.0},
        {-0.0f, -0.0},
        {2.25f, 2.25},
        {1.5f, 1.5},
        {1e-30f, 1e-30},
        {std::nextafter(1e-30f, 1.0f), std::nextafter(1e-30, 1.0)},
        {100000.0f, 100000.0},
        {100001.0f, 100001.0},
        {-100001.0f, -100001.0},
        {float(infinity), infinity},
        {-float(infinity), -infinity},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
        {-float(infinity), -infinity},
    };
    const std::array columns{
        storedColumn("stored", csvValue::result<&FocusResult::newWaistDistance>),
        derivedColumn("derived", csvValue::derived<&FocusRow::focalShift>),
    };
    RowFrame frame;
    frame.format = Format::csv;
    frame.header = false;
    TextOutput out;
    CsvRows csv(frame, out, columns);
    std::string wanted;
    for (const auto& r : rows) {
        FocusRow row;
        row.computed = true;
        row.results.newWaistDistance = r.stored;
        row.focalShift = Extended(r.derived);
        csv.row(row);
        appendShortestSingleText(r.stored, wanted);
        wanted += ',';
        appendExtendedText(Extended(r.derived), wanted);
        wanted += '\n';
    }
    EXPECT_EQ(out.written, wanted);
}

}  // namespace
}  // namespace kw
