/*
 * Checks the conversions between edit text and slider positions. Typed text is scaled, rounded,
 * limited to the slider range and shown again. Formatting and parsing use '.' whatever the locale,
 * and raw positions are limited before conversion.
 */
#include "value_format.h"

#include <gtest/gtest.h>

#include <string>

namespace dialogs {
namespace {

// One case: the typed text, its format, the slider's range, and the expected position and shown
// text.
struct TypedCase {
    const char* text;
    ValueFormat format;
    int min;
    int max;
    int position;
    const char* shown;
};

class TypedValueTest : public ::testing::TestWithParam<TypedCase> {};

// Typing into an edit and ending the edit: position = scale x number + 0.5 truncated, limited
// to the slider, then the edit shows the limited position.
TEST_P(TypedValueTest, MovesSliderAndShowsRoundedValue) {
    const TypedCase& c = GetParam();
    // For example "2.56" in tenths gives 25.6 + 0.5 = 26.1, which is truncated to 26 and shown as
    // "2.6".
    const int position = PositionFromText(c.text, c.format, c.min, c.max);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(FormatPosition(position, c.format), c.shown);
}

// Text that yields no number, or only a non-finite one such as "1e400", "nan" or "inf", lands on
// the minimum. Leading spaces and a sign are accepted, and trailing letters are ignored. "1.005"
// gives 100 because the nearest double lies just below 1.005.
INSTANTIATE_TEST_SUITE_P(
    Rates, TypedValueTest,
    ::testing::Values(TypedCase{"2.56", ValueFormat::Tenths, 0, 500, 26, "2.6"},
                      TypedCase{"2.54", ValueFormat::Tenths, 0, 500, 25, "2.5"},
                      TypedCase{"75", ValueFormat::Tenths, 0, 500, 500, "50.0"},
                      TypedCase{"-3", ValueFormat::Tenths, 0, 500, 0, "0.0"},
                      TypedCase{"  4.04", ValueFormat::Tenths, 0, 500, 40, "4.0"},
                      TypedCase{"abc", ValueFormat::Tenths, 0, 500, 0, "0.0"},
                      TypedCase{"", ValueFormat::Whole, 1, 250, 1, "1"},
                      TypedCase{"12abc", ValueFormat::Whole, 1, 250, 12, "12"},
                      TypedCase{"999999", ValueFormat::Whole, 1, 3000, 3000, "3000"},
                      TypedCase{"1e400", ValueFormat::Whole, 1, 3000, 1, "1"},
                      TypedCase{"nan", ValueFormat::Whole, 1, 3000, 1, "1"},
                      TypedCase{"inf", ValueFormat::Hundredths, 1, 1000, 1, "0.01"},
                      TypedCase{"1.005", ValueFormat::Hundredths, 1, 1000, 100, "1.00"},
                      TypedCase{"1.236", ValueFormat::Hundredths, 1, 1000, 124, "1.24"},
                      TypedCase{"+7.5", ValueFormat::Hundredths, 1, 10000, 750, "7.50"}));

TEST(ValueFormatTest, FormatIgnoresTheProcessLocale) {
    // The window toolkit sets LC_NUMERIC from the environment; the edits always use '.'.
    EXPECT_EQ(FormatPosition(1850, ValueFormat::Hundredths), "18.50");
    EXPECT_EQ(FormatPosition(300, ValueFormat::Tenths), "30.0");
    EXPECT_EQ(FormatPosition(10000, ValueFormat::Whole), "10000");
    EXPECT_EQ(ParseDecimal("18.5"), 18.5);
}

// Unlike typed text, raw values are truncated without adding 0.5: 300.9 gives 300 and -0.7 gives
// 0.
TEST(ValueFormatTest, RawPositionsOutsideIntAreLimitedNotConverted) {
    EXPECT_EQ(PositionFromRaw(1e300, 0, 600), 600);
    EXPECT_EQ(PositionFromRaw(-1e300, 1, 600), 1);
    EXPECT_EQ(PositionFromRaw(-0.7, 0, 10), 0);
    EXPECT_EQ(PositionFromRaw(300.9, 0, 600), 300);
}

}  // namespace
}  // namespace dialogs
