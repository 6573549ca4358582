/*
 * Tests the pure shift-shock form functions without widgets: how stored rates become tenth
 * positions and labels, how timers become text, and how Apply checks every timer before writing
 * anything.
 */
#include "shift_shock_form.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dialogs {
namespace {

ShiftShockSetting Stored() {
    ShiftShockSetting s;
    std::memset(&s, 0, sizeof s);
    s.SHIFTSHOCK_VALID = 1;
    // Chosen edges: 1.5 gives 15, 0.0 gives 0, 10.0 and 12.0 cap at 100, -1.0 floors to 0, and
    // 2.29 truncates to 22 rather than rounding to 23.
    const double rates[kShiftShockGears] = {1.5, 0.0, 10.0, 12.0, -1.0, 2.29};
    for (int g = 0; g < kShiftShockGears; ++g) {
        s.SHIFTSHOCK_RATE[g] = rates[g];
        s.SHIFTSHOCK_TIMER[g] = 100 * g;
    }
    return s;
}

TEST(ShiftShockFormTest, RatesShowInTenthsTruncatedAndLimited) {
    const ShiftShockForm form = LoadShiftShockForm(Stored());
    EXPECT_TRUE(form.valid);
    EXPECT_EQ(form.rates[0], 15);
    EXPECT_EQ(ShiftRateLabel(form.rates[0]), "1.5");
    EXPECT_EQ(form.rates[1], 0);
    EXPECT_EQ(form.rates[2], 100);
    EXPECT_EQ(form.rates[3], 100);
    EXPECT_EQ(form.rates[4], 0);
    EXPECT_EQ(form.rates[5], 22);
    EXPECT_EQ(form.timers[3], u"300");
}

TEST(ShiftShockFormTest, OkWritesEverythingAlsoWhenOff) {
    ShiftShockSetting s = Stored();
    ShiftShockForm form = LoadShiftShockForm(s);
    form.valid = false;
    form.rates[1] = 7;
    // 10000 is the largest accepted timer.
    form.timers[5] = u"10000";
    ASSERT_TRUE(ApplyShiftShockForm(form, s).ok);
    EXPECT_EQ(s.SHIFTSHOCK_VALID, 0);
    EXPECT_DOUBLE_EQ(s.SHIFTSHOCK_RATE[1], 0.7);
    EXPECT_DOUBLE_EQ(s.SHIFTSHOCK_RATE[0], 1.5);
    EXPECT_EQ(s.SHIFTSHOCK_TIMER[5], 10000);
    // Memset cleared the padding, and Apply must leave it at 0.
    EXPECT_EQ(s.pad4, 0);
}

TEST(ShiftShockFormTest, TimerOutOfRangeWritesNothing) {
    // Over the limit, negative, empty and fractional timers all fail. Each failure reports gear
    // 2's edit id and leaves the setting byte-identical.
    for (const char16_t* bad : {u"10001", u"-1", u"", u"1.5"}) {
        ShiftShockSetting s = Stored();
        const ShiftShockSetting before = s;
        ShiftShockForm form = LoadShiftShockForm(s);
        form.valid = false;
        form.timers[2] = bad;
        const FieldCheck r = ApplyShiftShockForm(form, s);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.controlId, kShiftTimerEdits[2]);
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    }
}

}  // namespace
}  // namespace dialogs
