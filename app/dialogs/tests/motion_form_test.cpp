/*
 * Tests the widget-free motion form. MotionSliders is a table of 36 rows, each with slider, edit
 * and label ids, a range, and a group: body, seat or base. LoadMotionForm turns BodySetting,
 * ChairSetting and BodyBaseSetting into modes, effect flags and integer slider positions under
 * support flags, and ApplyMotionForm writes them back. Decimal fields therefore travel as scaled
 * integers: 2.56 becomes 26, 1.5 becomes 150, and the slide angle goes from radians to tenths of a
 * degree. ClampBody and ClampSeat bring stored values into range, and the vehicle-choice helpers
 * serve the user-motion entry.
 */
#include "motion_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace dialogs {
namespace {

// Linear search by slider id. A missing id is recorded as a test failure and row 0 is returned, so
// the caller still reads inside the table.
size_t IndexOfSlider(int sliderId) {
    const auto& rows = MotionSliders();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].sliderId == sliderId)
            return i;
    }
    ADD_FAILURE() << "no slider " << sliderId;
    return 0;
}

// Values are chosen so that each kind of conversion, including truncation, gives a position that
// can be told apart.
BodySetting SomeBody() {
    BodySetting b{};
    b.BODY_MODE = 2;
    b.BODY_AMSD_SPEED = 120;
    b.BODY_AMSD_ACCEL = 1500;
    b.BODY_AMSD_SLOWDOWN = 1400;
    b.BODY_AVG = 4;
    b.BODY_RATE_FR = 2.56;
    b.BODY_RATE_FL = 1.0;
    b.BODY_RATE_UD = 0.5;
    b.BODY_EFFECT = 1;
    return b;
}

ChairSetting SomeSeat() {
    ChairSetting c{};
    c.CHAIR_MODE = 1;
    c.CHAIR_AMSD_SPEED = 250;
    c.CHAIR_AMSD_ACCEL = 1500;
    c.CHAIR_AMSD_SLOWDOWN = 1500;
    c.CHAIR_AMSD2_SPEED = 125;
    c.CHAIR_AMSD2_ACCEL = 1500;
    c.CHAIR_AMSD2_SLOWDOWN = 1500;
    c.CHAIR_AVG = 10;
    c.CHAIR_RATE_FB = 6.5;
    c.CHAIR_RATE_RL = 3.5;
    c.CHAIR_RATE_R_R = 6.5;
    c.CHAIR_RATE_R_F = 1.0;
    c.CHAIR_SLIDE_S = 0.5236;
    return c;
}

BodyBaseSetting SomeBase() {
    BodyBaseSetting b{};
    b.BODYBASE_MODE = 2;
    b.BODYBASE_F_AMSD_SPEED = 100;
    b.BODYBASE_F_AMSD_ACCEL = 1000;
    b.BODYBASE_F_AMSD_SLOWDOWN = 1000;
    b.BODYBASE_R_AMSD_SPEED = 100;
    b.BODYBASE_R_AMSD_ACCEL = 1000;
    b.BODYBASE_R_AMSD_SLOWDOWN = 1000;
    b.BODYBASE_OVER_F = 1.5;
    b.BODYBASE_OVER_R = 2.0;
    b.BODYBASE_REAR_MODOSHI = 20.7;
    b.BODYBASE_REAR_ZERO = 100;
    b.BODYBASE_FRONT_MODOSHI = 30;
    b.BODYBASE_FRONT_ZERO = 200;
    b.BODYBASE_MULTI_4 = 1.0;
    b.BODYBASE_MULTI_5 = 2.0;
    b.BODYBASE_MULTI_7 = 3.0;
    b.BODYBASE_MULTI_8 = 4.0;
    b.BODYBASE_MULTI_9 = 5.0;
    return b;
}

// Ids must be unique across all three kinds in all rows, and the group counts must add up to 36.
TEST(MotionSlidersTest, ThirtySixRowsWithDistinctControls) {
    std::set<int> ids;
    int body = 0, seat = 0, base = 0;
    for (const MotionSlider& s : MotionSliders()) {
        EXPECT_TRUE(ids.insert(s.sliderId).second) << s.sliderId;
        EXPECT_TRUE(ids.insert(s.editId).second) << s.editId;
        EXPECT_TRUE(ids.insert(s.labelId).second) << s.labelId;
        EXPECT_LT(s.min, s.max);
        (s.group == MotionGroup::Body ? body : s.group == MotionGroup::Seat ? seat : base)++;
    }
    EXPECT_EQ(body, 7);
    EXPECT_EQ(seat, 12);
    EXPECT_EQ(base, 17);
}

// In each case shown, mode 0 is always offered. Body bits 1 and 2 add modes 1 and 2, seat bit 16
// adds mode 1, base bits 32 and 64 add modes 1 and 2, and other bits add nothing.
TEST(MotionFormTest, ModeItemsFollowSupportFlags) {
    auto modes = [](MotionGroup g, int flags) {
        std::vector<int> out;
        for (const ModeItem& item : ModeItems(g, flags))
            out.push_back(item.mode);
        return out;
    };
    EXPECT_EQ(modes(MotionGroup::Body, 0), (std::vector<int>{0}));
    EXPECT_EQ(modes(MotionGroup::Body, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(modes(MotionGroup::Body, 2), (std::vector<int>{0, 2}));
    EXPECT_EQ(modes(MotionGroup::Seat, 16), (std::vector<int>{0, 1}));
    EXPECT_EQ(modes(MotionGroup::Seat, 255 & ~16), (std::vector<int>{0}));
    EXPECT_EQ(modes(MotionGroup::Base, 32 | 64), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(modes(MotionGroup::Base, 64), (std::vector<int>{0, 2}));
}

TEST(MotionFormTest, LoadConvertsEveryKindOfField) {
    const BodySetting body = SomeBody();
    const ChairSetting seat = SomeSeat();
    const BodyBaseSetting base = SomeBase();
    MotionForm form;
    // The stored modes 2, 1 and 2 all survive, so these flags allow them.
    LoadMotionForm(form, &body, &seat, &base, kUserMotionSupportFlags);
    EXPECT_EQ(form.bodyMode, 2);
    EXPECT_EQ(form.seatMode, 1);
    EXPECT_EQ(form.baseMode, 2);
    EXPECT_TRUE(form.bodyEffect);
    EXPECT_FALSE(form.seatEffect);
    EXPECT_EQ(form.positions[IndexOfSlider(1005)], 120);
    EXPECT_EQ(form.positions[IndexOfSlider(1008)], 26);   // 2.56 -> 26 (shown 2.6)
    EXPECT_EQ(form.positions[IndexOfSlider(1020)], 5);    // 0.5
    EXPECT_EQ(form.positions[IndexOfSlider(1015)], 300);  // 0.5236 rad -> 30.0 degrees
    EXPECT_EQ(form.positions[IndexOfSlider(1052)], 20);   // rear return 20.7 truncated
    EXPECT_EQ(form.positions[IndexOfSlider(1065)], 200);  // front free width
    EXPECT_EQ(form.positions[IndexOfSlider(1069)], 150);  // over front 1.5
    EXPECT_EQ(form.positions[IndexOfSlider(1079)], 300);  // hidden Multi[7] kept
    EXPECT_EQ(FormatPosition(form.positions[IndexOfSlider(1015)], ValueFormat::Tenths), "30.0");
}

TEST(MotionFormTest, OkStoresSlideAngleInRadians) {
    BodySetting body = SomeBody();
    ChairSetting seat = SomeSeat();
    BodyBaseSetting base = SomeBase();
    MotionForm form;
    LoadMotionForm(form, &body, &seat, &base, kUserMotionSupportFlags);
    // Apply works from the positions, not from the original record. The slide angle is saved as
    // 300 tenths of a degree divided by 57.2958 rather than the stored 0.5236, the rate as 2.6,
    // and the truncated 20.7 as 20.0.
    ApplyMotionForm(form, body, seat, base);
    EXPECT_DOUBLE_EQ(seat.CHAIR_SLIDE_S, 300 * 0.1 / 57.2958);
    EXPECT_DOUBLE_EQ(body.BODY_RATE_FR, 26 * 0.1);
    EXPECT_DOUBLE_EQ(base.BODYBASE_REAR_MODOSHI, 20.0);
}

TEST(MotionFormTest, MissingSeatRateFlagsDisableAndStoreZero) {
    BodySetting body = SomeBody();
    ChairSetting seat = SomeSeat();
    BodyBaseSetting base = SomeBase();
    // Without bits 4 and 8 the two seat-rate sliders are disabled and load as 0. Apply then saves
    // 0 over the stored 6.5 and 3.5.
    const int flags = 1 | 2 | 16 | 32 | 64;  // no 4, no 8
    MotionForm form;
    LoadMotionForm(form, &body, &seat, &base, flags);
    const size_t fb = IndexOfSlider(1012), rl = IndexOfSlider(1018);
    EXPECT_FALSE(SliderEnabled(MotionSliders()[fb], flags));
    EXPECT_FALSE(SliderEnabled(MotionSliders()[rl], flags));
    EXPECT_EQ(form.positions[fb], 0);
    EXPECT_EQ(form.positions[rl], 0);
    ApplyMotionForm(form, body, seat, base);
    EXPECT_EQ(seat.CHAIR_RATE_FB, 0.0);
    EXPECT_EQ(seat.CHAIR_RATE_RL, 0.0);
}

TEST(MotionFormTest, UnsupportedStoredModeShowsAndSavesNotOperated) {
    BodySetting body = SomeBody();  // roll and pitch
    ChairSetting seat = SomeSeat();
    BodyBaseSetting base = SomeBase();
    MotionForm form;
    // Stored modes that the flags do not offer load as 0, not operated, and Apply then saves 0 in
    // place of the stored mode.
    LoadMotionForm(form, &body, &seat, &base, 1);  // gravity only
    EXPECT_EQ(form.bodyMode, 0);
    EXPECT_EQ(form.seatMode, 0);
    EXPECT_EQ(form.baseMode, 0);
    ApplyMotionForm(form, body, seat, base);
    EXPECT_EQ(body.BODY_MODE, 0);
}

TEST(MotionFormTest, NothingLoadsWithoutBodyAndSeat) {
    const BodyBaseSetting base = SomeBase();
    MotionForm form;
    form.positions.fill(7);
    form.baseMode = 1;
    // With body and seat both null nothing is loaded, not even the base values, so the form keeps
    // its positions of 7 and its base mode.
    LoadMotionForm(form, nullptr, nullptr, &base, kUserMotionSupportFlags);
    EXPECT_EQ(form.baseMode, 1);
    EXPECT_EQ(form.positions[IndexOfSlider(1069)], 7);
}

// spoil puts values out of range and check states where the clamps must bring them; captureless
// lambdas convert to these function pointers.
struct ClampCase {
    const char* name;
    void (*spoil)(BodySetting&, ChairSetting&);
    void (*check)(const BodySetting&, const ChairSetting&);
};

class ClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampTest, BringsFieldIntoRange) {
    BodySetting b = SomeBody();
    ChairSetting c = SomeSeat();
    // Both records are spoiled, then both are clamped.
    GetParam().spoil(b, c);
    ClampBody(b);
    ClampSeat(c);
    GetParam().check(b, c);
}

// Shown rules: a mode out of range falls to 0 rather than the nearest end. The speeds tested stay
// within 1 to 250, accel and slowdown within 1 to 3000, moving averages within 2 to 100, and the
// rates tested within 0 to 50, with NaN becoming 0. The slide angle is capped at 60. ClampSeat
// leaves CHAIR_RATE_RL at 99 and seatEffect as they are.
INSTANTIATE_TEST_SUITE_P(
    Rules, ClampTest,
    ::testing::Values(
        ClampCase{"BodyMode", [](BodySetting& b, ChairSetting&) { b.BODY_MODE = 3; },
                  [](const BodySetting& b, const ChairSetting&) { EXPECT_EQ(b.BODY_MODE, 0); }},
        ClampCase{"SeatMode", [](BodySetting&, ChairSetting& c) { c.CHAIR_MODE = -1; },
                  [](const BodySetting&, const ChairSetting& c) { EXPECT_EQ(c.CHAIR_MODE, 0); }},
        ClampCase{"Speeds",
                  [](BodySetting& b, ChairSetting& c) {
                      b.BODY_AMSD_SPEED = 0;
                      c.CHAIR_AMSD2_SPEED = 251;
                  },
                  [](const BodySetting& b, const ChairSetting& c) {
                      EXPECT_EQ(b.BODY_AMSD_SPEED, 1);
                      EXPECT_EQ(c.CHAIR_AMSD2_SPEED, 250);
                  }},
        ClampCase{"AccelDecel",
                  [](BodySetting& b, ChairSetting& c) {
                      b.BODY_AMSD_SLOWDOWN = 3001;
                      c.CHAIR_AMSD_ACCEL = -5;
                  },
                  [](const BodySetting& b, const ChairSetting& c) {
                      EXPECT_EQ(b.BODY_AMSD_SLOWDOWN, 3000);
                      EXPECT_EQ(c.CHAIR_AMSD_ACCEL, 1);
                  }},
        ClampCase{"MovingAverage",
                  [](BodySetting& b, ChairSetting& c) {
                      b.BODY_AVG = 1;
                      c.CHAIR_AVG = 101;
                  },
                  [](const BodySetting& b, const ChairSetting& c) {
                      EXPECT_EQ(b.BODY_AVG, 2);
                      EXPECT_EQ(c.CHAIR_AVG, 100);
                  }},
        ClampCase{"Rates",
                  [](BodySetting& b, ChairSetting& c) {
                      b.BODY_RATE_UD = 50.5;
                      c.CHAIR_RATE_R_F = -0.1;
                      c.CHAIR_RATE_FB = std::nan("");
                  },
                  [](const BodySetting& b, const ChairSetting& c) {
                      EXPECT_EQ(b.BODY_RATE_UD, 50.0);
                      EXPECT_EQ(c.CHAIR_RATE_R_F, 0.0);
                      EXPECT_EQ(c.CHAIR_RATE_FB, 0.0);
                  }},
        ClampCase{"SlideAngleAndUnclampedFields",
                  [](BodySetting&, ChairSetting& c) {
                      c.CHAIR_SLIDE_S = 61.0;
                      c.CHAIR_RATE_RL = 99.0;
                      c.seatEffect = 7;
                  },
                  [](const BodySetting&, const ChairSetting& c) {
                      EXPECT_EQ(c.CHAIR_SLIDE_S, 60.0);
                      EXPECT_EQ(c.CHAIR_RATE_RL, 99.0);
                      EXPECT_EQ(c.seatEffect, 7);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Padding bytes set before Load keep their values after Apply, so Apply must write fields one by
// one rather than whole records.
TEST(MotionFormTest, OkLeavesPaddingAlone) {
    BodySetting body = SomeBody();
    ChairSetting seat = SomeSeat();
    BodyBaseSetting base = SomeBase();
    body.pad20 = 0x11;
    body.pad52 = 0x22;
    seat.pad76 = 0x33;
    base.pad28 = 0x44;
    MotionForm form;
    LoadMotionForm(form, &body, &seat, &base, kUserMotionSupportFlags);
    ApplyMotionForm(form, body, seat, base);
    EXPECT_EQ(body.pad20, 0x11);
    EXPECT_EQ(body.pad52, 0x22);
    EXPECT_EQ(seat.pad76, 0x33);
    EXPECT_EQ(base.pad28, 0x44);
}

// Items sort by title ignoring case, so Alpha comes before beta. FindSoftItem matches the title
// ignoring case and returns the index after sorting, or -1 when none matches.
TEST(VehicleChoiceTest, SoftItemsSortAndFindIgnoringCase) {
    std::vector<SoftItem> items{{u"b.exe", u"beta"}, {u"a.exe", u"Alpha"}, {u"c.exe", u"gamma"}};
    SortSoftItems(items);
    EXPECT_EQ(items[0].title, u"Alpha");
    EXPECT_EQ(items[1].title, u"beta");
    EXPECT_EQ(FindSoftItem(items, u"GAMMA"), 2);
    EXPECT_EQ(FindSoftItem(items, u"delta"), -1);
}

// A true result means a text is too long and is refused: a vehicle name of 64 characters is
// refused and one of 63 is not, and a key or title of 260 is refused.
TEST(VehicleChoiceTest, TextsLongerThanTheirFieldsAreRefused) {
    const SoftItem soft{u"game.exe", u"Game"};
    EXPECT_FALSE(CheckVehicleTexts(&soft, std::u16string(63, u'v')));
    EXPECT_TRUE(CheckVehicleTexts(&soft, std::u16string(64, u'v')));
    const SoftItem longKey{std::u16string(260, u'k'), u"Game"};
    EXPECT_TRUE(CheckVehicleTexts(&longKey, u"car"));
    const SoftItem longTitle{u"game.exe", std::u16string(260, u't')};
    EXPECT_TRUE(CheckVehicleTexts(&longTitle, u"car"));
    // Without a soft selected nothing is written, so nothing is checked.
    EXPECT_FALSE(CheckVehicleTexts(nullptr, std::u16string(300, u'v')));
}

// A null soft leaves the vehicle untouched; a chosen soft copies its key and title along with the
// typed vehicle name.
TEST(VehicleChoiceTest, WithoutSelectionTheVehicleStays) {
    VehicleInfo v{};
    v.gameKey[0] = u'x';
    v.vehicleName[0] = u'y';
    const VehicleInfo before = v;
    ApplyVehicleChoice(nullptr, u"other", v);
    EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
    const SoftItem soft{u"game.exe", u"Game"};
    ApplyVehicleChoice(&soft, u"car", v);
    EXPECT_EQ(std::u16string(v.gameKey), u"game.exe");
    EXPECT_EQ(std::u16string(v.gameTitle), u"Game");
    EXPECT_EQ(std::u16string(v.vehicleName), u"car");
}

}  // namespace
}  // namespace dialogs
