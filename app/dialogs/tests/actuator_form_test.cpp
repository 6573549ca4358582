/*
 * Tests the pure form logic behind the actuator setting dialog, with no widgets involved. It
 * covers the page table and its rows, loading a stored ActuatorSetting into per-row form state,
 * text and slider conversions, positioning and effect commands, presets, the OK check and saving
 * back. Most tests load a form with LoadPageForm and edit its row states. They then call
 * UpdateRow, ApplyPreset, EffectCommand, CheckPageForm or SavePageForm and check the form, the
 * returned commands or the record. The helpers find pages, rows and presets by id and record a
 * test failure when one is missing.
 */
#include "actuator_form.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include "settings/hardware_setting_files.h"
#include "value_format.h"

namespace dialogs {
namespace {

// Looks up the page of a layout type and records a failure naming the type when PageOfType finds
// none.
const ActuatorPage& Page(int type) {
    const ActuatorPage* page = PageOfType(type);
    EXPECT_NE(page, nullptr) << type;
    return *page;
}

// Index of the row driven by the given slider id; a negative result from FindRowBySlider is
// reported with that id.
size_t Row(const ActuatorPage& page, int sliderId) {
    const int row = FindRowBySlider(page, sliderId);
    EXPECT_GE(row, 0) << sliderId;
    return static_cast<size_t>(row);
}

// Linear search over the page's presets by button id; on a miss it records a failure and returns
// index 0.
size_t PresetIndex(const ActuatorPage& page, int buttonId) {
    for (size_t i = 0; i < page.presets.size(); ++i)
        if (page.presets[i].buttonId == buttonId)
            return i;
    ADD_FAILURE() << buttonId;
    return 0;
}

/// A record whose every byte shows a pattern, with usable slots and geometry on top.
ActuatorSetting PatternRecord() {
    // Every byte starts as 0x5A; the slot fields a load reads are then overwritten, so any byte a
    // save leaves alone still shows the pattern.
    ActuatorSetting s;
    std::memset(&s, 0x5A, sizeof s);
    // Axis, centre and stroke come from the factory defaults so they load within the controls'
    // ranges.
    const ActuatorSetting defaults = settings::DefaultActuatorSetting();
    for (int k = 0; k < kActuatorSlotCount; ++k) {
        s.slot[k].INF_AXISNO = defaults.slot[k].INF_AXISNO;
        s.slot[k].INF_CENTER = defaults.slot[k].INF_CENTER;
        s.slot[k].INF_STROKE = defaults.slot[k].INF_STROKE;
        // Data values differ per slot, e.g. slot 22 gets 32 and 42, so a wrong slot mapping shows
        // up; reverse is set on odd slots only.
        s.slot[k].INF_DATA1 = 10 + k;
        s.slot[k].INF_DATA2 = 20 + k;
        s.slot[k].INF_REVERSE = k % 2;
    }
    for (int k = 0; k < kActuatorGeometryCount; ++k)
        s.geometry[k] = {700 + k, 800 + k, 900 + k};
    return s;
}

// Pages come in type order 1, 2, 4, 3, 5, so the tab index is the position in ActuatorPages, not
// the type; PageOfType returns null for 0 and 6.
TEST(ActuatorFormTest, PagesAndLayoutItemsInTheirOrders) {
    const auto& pages = ActuatorPages();
    const int types[5] = {1, 2, 4, 3, 5};
    const int resources[5] = {141, 142, 148, 143, 147};
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].type, types[i]);
        EXPECT_EQ(pages[i].resourceId, resources[i]);
        EXPECT_EQ(pages[i].tabIndex, static_cast<int>(i));
        EXPECT_EQ(PageOfType(types[i]), &pages[i]);
    }
    EXPECT_EQ(PageOfType(0), nullptr);
    EXPECT_EQ(PageOfType(6), nullptr);
    // The layout combo lists type 0 ("not operated") first, then the pages in tab order.
    const int comboTypes[6] = {0, 1, 2, 4, 3, 5};
    for (size_t i = 0; i < LayoutItems().size(); ++i)
        EXPECT_EQ(LayoutItems()[i].type, comboTypes[i]);
    // Axis combos on type 3 offer items up to 4, on type 4 up to 8; the load test relies on this
    // limit.
    EXPECT_EQ(Page(3).axisItemMax, 4);
    EXPECT_EQ(Page(4).axisItemMax, 8);
}

TEST(ActuatorFormTest, EveryPageUsesItsOwnSlotsAndNeverSlot0Or28) {
    // Expected slot sets are listed in ActuatorPages order (types 1, 2, 4, 3, 5), so the third set
    // belongs to type 4 and skips slot 28.
    const std::vector<std::set<int>> slots = {
        {1, 2, 3, 4, 5, 6},
        {7, 8, 9, 10, 11, 12, 13, 14},
        {22, 23, 24, 25, 26, 27, 29, 30},
        {15, 16, 17, 18, 19, 20, 21},
        {31, 32},
    };
    for (size_t i = 0; i < ActuatorPages().size(); ++i) {
        const ActuatorPage& page = ActuatorPages()[i];
        std::set<int> used;
        for (const ActuatorRow& row : page.rows) {
            // Only actuator rows carry a slot number; stroke, geometry and data rows are skipped.
            if (row.kind != ActuatorRowKind::Actuator)
                continue;
            used.insert(row.number);
            // Every actuator row hangs under a stroke row of the same page.
            const int parent = FindRowBySlider(page, row.parentSliderId);
            ASSERT_GE(parent, 0) << page.resourceId << " slot " << row.number;
            EXPECT_EQ(page.rows[static_cast<size_t>(parent)].kind, ActuatorRowKind::Stroke);
        }
        EXPECT_EQ(used, slots[i]) << page.resourceId;
        // Each preset gives exactly one axis per actuator slot of its page.
        for (const ActuatorPreset& preset : page.presets)
            EXPECT_EQ(preset.axes.size(), used.size()) << page.resourceId << " " << preset.buttonId;
    }
}

// RowText formats centre and stroke rows in hundredths with two decimals (1850 gives "18.50",
// 25000 gives "250.00") and geometry and data rows as plain integers.
TEST(ActuatorFormTest, RowTextsAndTypedCentre) {
    const ActuatorPage& page = Page(2);
    const ActuatorRow& centre = page.rows[Row(page, 1127)];
    const ActuatorRow& stroke = page.rows[Row(page, 1126)];
    const ActuatorRow& tread = page.rows[Row(page, 1157)];
    const ActuatorRow& data1 = page.rows[Row(page, 1152)];
    EXPECT_EQ(RowText(centre, 1850), "18.50");
    EXPECT_EQ(RowText(stroke, 25000), "250.00");
    EXPECT_EQ(RowText(centre, 0), "0.00");
    EXPECT_EQ(RowText(tread, 950), "950");
    EXPECT_EQ(RowText(data1, 255), "255");
    // A typed centre becomes the slider position the edit then shows.
    const int typed = PositionFromText("18.5", ValueFormat::Hundredths, 0, 5000);
    EXPECT_EQ(typed, 1850);
    EXPECT_EQ(RowText(centre, typed), "18.50");
    // "60" parses to 6000 hundredths and is limited to the given maximum of 5000.
    EXPECT_EQ(PositionFromText("60", ValueFormat::Hundredths, 0, 5000), 5000) << "limited";
}

// Loads the type 4 page from a record with out-of-range and odd values, and checks that each
// control opens clamped into its range or at item 0.
TEST(ActuatorFormTest, LoadTakesStoredValuesWithinTheControlsRanges) {
    ActuatorSetting s = PatternRecord();
    s.slot[29].INF_STROKE = 20000;
    s.slot[29].INF_CENTER = 10000;
    s.slot[30].INF_STROKE = 12000;  // base R opens with the range of its own stroke
    s.slot[30].INF_CENTER = 15000;
    s.slot[26].INF_STROKE = 0;  // no usable stored stroke
    s.slot[26].INF_CENTER = 700;
    s.slot[23].INF_AXISNO = 9;  // not an item of the combo
    s.slot[22].INF_REVERSE = 1;
    s.slot[22].INF_DATA1 = 300;
    s.slot[22].INF_DATA2 = 42;
    s.geometry[4] = {950, -5, 9000};
    const ActuatorPage& page = Page(4);
    const ActuatorPageForm form = LoadPageForm(page, s);
    auto at = [&](int slider) { return form.rows[Row(page, slider)]; };
    // The first stroke row opens at its stored 5000, and its centre rows take that stroke as their
    // maximum.
    EXPECT_EQ(at(1126).position, 5000);
    EXPECT_EQ(at(1127).centreMax, 5000);
    EXPECT_EQ(at(1127).position, 2500);
    EXPECT_TRUE(at(1127).reverse);
    // Slot 23's stored axis 9 is above the page's last item 8, so its combo opens at 0.
    EXPECT_EQ(at(1128).axis, 0);
    EXPECT_EQ(at(1129).axis, 3);
    // A stored stroke of 0 is below the range, so the slider opens at kStrokeMin and the dependent
    // centre's maximum follows it.
    EXPECT_EQ(at(1131).position, kStrokeMin);
    EXPECT_EQ(at(1132).centreMax, kStrokeMin);
    EXPECT_EQ(at(1132).position, 700);
    // Slot 30 stores centre 15000 over its own stroke 12000, so the base R centre is limited to
    // 12000.
    EXPECT_EQ(at(1257).centreMax, 20000);
    EXPECT_EQ(at(1262).centreMax, 12000);
    EXPECT_EQ(at(1262).position, 12000);
    // Stored Data1 300 is limited to 255.
    EXPECT_EQ(at(1152).position, 255);
    EXPECT_EQ(at(1153).position, 42);
    EXPECT_EQ(at(1152).axis, 0) << "the effect axis opens at item 0";
    // The geometry record {950, -5, 9000} loads as 950, then 0, then kGeometryMax.
    EXPECT_EQ(at(1157).position, 950);
    EXPECT_EQ(at(1159).position, 0);
    EXPECT_EQ(at(1161).position, kGeometryMax);

    // The page without reverse boxes never shows a stored reverse flag.
    s.slot[1].INF_REVERSE = 1;
    // The type 1 page has no reverse boxes, so the flag set on slot 1 does not reach the form.
    const ActuatorPage& six = Page(1);
    EXPECT_FALSE(LoadPageForm(six, s).rows[Row(six, 1127)].reverse);
}

// PositioningCommand aims at the centre, or when reversed at stroke minus centre, floored at 0.
// For example 5000 − 1800 = 3200, and 3000 − 3500 = −500, which becomes 0.
TEST(ActuatorFormTest, PositioningTargets) {
    struct Case {
        int stroke, centre;
        bool reverse;
        int target;
    } cases[] = {
        {5000, 1800, false, 1800}, {5000, 1800, true, 3200}, {5000, 5000, true, 0},
        {5000, 0, true, 5000},     {3000, 3500, true, 0},  // never below 0
    };
    for (const Case& c : cases) {
        const ActuatorCommand cmd = PositioningCommand(3, c.stroke, c.centre, c.reverse);
        EXPECT_EQ(cmd.target.position, c.target) << c.stroke << " " << c.centre;
        EXPECT_EQ(cmd.slot.INF_AXISNO, 3);
        EXPECT_EQ(cmd.slot.INF_STROKE, c.stroke);
        // The slot sent always has centre 0; the centre reaches the actuator only through the
        // target.
        EXPECT_EQ(cmd.slot.INF_CENTER, 0);
        EXPECT_EQ(cmd.slot.INF_REVERSE, c.reverse ? 1 : 0);
        // Every positioning command uses speed 30 and acceleration and deceleration 200, with all
        // vibration fields 0.
        EXPECT_EQ(cmd.move.speed, 30);
        EXPECT_EQ(cmd.move.accel, 200);
        EXPECT_EQ(cmd.move.decel, 200);
        EXPECT_EQ(cmd.target.vibration, 0);
        EXPECT_EQ(cmd.target.period, 0);
        EXPECT_EQ(cmd.target.amplitude, 0);
    }
}

// On the 7-axis page, row 1132 is seat L on axis 5 and row 1131 is its stroke.
TEST(ActuatorFormTest, MovingACentreSendsThatActuatorOnly) {
    const ActuatorPage& page = Page(2);
    ActuatorPageForm form = LoadPageForm(page, settings::DefaultActuatorSetting());
    const size_t seatL = Row(page, 1132);
    form.rows[seatL].position = 1800;
    form.rows[seatL].reverse = true;
    form.rows[Row(page, 1131)].position = 5000;
    const auto sent = UpdateRow(page, form, seatL, true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot.INF_AXISNO, 5);
    // Reversed with stroke 5000 and centre 1800, the target is 5000 − 1800 = 3200.
    EXPECT_EQ(sent[0].target.position, 3200);
    // With a false final argument, UpdateRow returns no commands for the same row.
    EXPECT_TRUE(UpdateRow(page, form, seatL, false).empty());
    form.rows[seatL].axis = 0;
    EXPECT_TRUE(UpdateRow(page, form, seatL, true).empty()) << "no axis, no command";
    EXPECT_TRUE(UpdateRow(page, form, Row(page, 1157), true).empty()) << "geometry moves nothing";
    EXPECT_TRUE(UpdateRow(page, form, Row(page, 1152), true).empty()) << "Data1 moves nothing";
}

// Centre rows 1127–1130 hang under stroke row 1126. Lowering it to 3000 sets their maximum to 3000
// and limits 4000 and 4800 to 3000, while 2500 stays.
TEST(ActuatorFormTest, LoweringTheStrokeLimitsCentresAndSendsTheGroup) {
    const ActuatorPage& page = Page(2);
    ActuatorPageForm form = LoadPageForm(page, settings::DefaultActuatorSetting());
    const int centres[4] = {2500, 4000, 3000, 4800};
    for (int i = 0; i < 4; ++i)
        form.rows[Row(page, 1127 + i)].position = centres[i];
    form.rows[Row(page, 1129)].axis = 0;  // RL has no axis: limited but not sent
    const size_t stroke = Row(page, 1126);
    form.rows[stroke].position = 3000;
    const auto sent = UpdateRow(page, form, stroke, true);
    const int limited[4] = {2500, 3000, 3000, 3000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.rows[Row(page, 1127 + i)].centreMax, 3000);
        EXPECT_EQ(form.rows[Row(page, 1127 + i)].position, limited[i]);
    }
    // Commands follow row order and skip the axis-0 row, giving axes 1, 2 and 4.
    ASSERT_EQ(sent.size(), 3u);
    const int axes[3] = {1, 2, 4};
    const int targets[3] = {2500, 3000, 3000};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].slot.INF_AXISNO, axes[i]);
        EXPECT_EQ(sent[i].slot.INF_STROKE, 3000);
        EXPECT_EQ(sent[i].target.position, targets[i]);
    }
    // The seat's centres are another group's and stay.
    EXPECT_EQ(form.rows[Row(page, 1132)].centreMax, 10000);
}

// The effect axis is the axis chosen on the Data1 row. EffectCommand returns nothing when that
// axis is 0 or when no actuator row uses it.
TEST(ActuatorFormTest, EffectCommandFollowsTheEffectAxis) {
    const ActuatorPage& page = Page(2);
    ActuatorPageForm form = LoadPageForm(page, settings::DefaultActuatorSetting());
    const size_t data1 = Row(page, 1152);
    const size_t data2 = Row(page, 1153);
    form.rows[data1].position = 120;
    form.rows[data2].position = 33;
    EXPECT_FALSE(EffectCommand(page, form)) << "effect axis at item 0";
    form.rows[data1].axis = 8;  // seat F carries axis 8 on the defaults
    // Seat F (row 1136) drops axis 8, so no actuator row now carries the effect axis.
    form.rows[Row(page, 1136)].axis = 0;
    EXPECT_FALSE(EffectCommand(page, form)) << "no actuator row uses the axis";

    form.rows[data1].axis = 5;
    const size_t seatL = Row(page, 1132);
    form.rows[seatL].position = 1800;
    auto cmd = EffectCommand(page, form);
    ASSERT_TRUE(cmd);
    // The effect command takes seat L's axis, centre and stroke. Data1 becomes the period and
    // Data2 the amplitude, with vibration 1 and the positioning speed.
    EXPECT_EQ(cmd->slot.INF_AXISNO, 5);
    EXPECT_EQ(cmd->slot.INF_CENTER, 1800);
    EXPECT_EQ(cmd->slot.INF_STROKE, 10000);
    EXPECT_EQ(cmd->move.speed, 30);
    EXPECT_EQ(cmd->target.position, 1800);
    EXPECT_EQ(cmd->target.vibration, 1);
    EXPECT_EQ(cmd->target.period, 120);
    EXPECT_EQ(cmd->target.amplitude, 33);
    // A reversed actuator vibrates about the position it was centred to.
    form.rows[seatL].reverse = true;
    cmd = EffectCommand(page, form);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->slot.INF_REVERSE, 1);
    // Reversed, the target is 10000 − 1800 = 8200.
    EXPECT_EQ(cmd->target.position, 8200);
}

// Applies the ORMIX-C preset (button 1264) to the type 4 page and saves. The pattern record's odd
// reverse flags and distinct data values must all be replaced by the preset's values.
TEST(ActuatorFormTest, OrmixCOnTheEightAxisPageGivesTheFactoryRecord) {
    const ActuatorPage& page = Page(4);
    ActuatorSetting s = PatternRecord();
    // The copy made before loading keeps the travel values to compare after the save.
    const ActuatorSetting before = s;
    ActuatorPageForm form = LoadPageForm(page, s);
    const auto sent = ApplyPreset(page, page.presets[PresetIndex(page, 1264)], form);
    ASSERT_EQ(sent.size(), 8u) << "every actuator moves to its new centre";
    ASSERT_EQ(CheckPageForm(4, form).action, ActuatorOkAction::Write);
    SavePageForm(page, form, s);

    EXPECT_EQ(s.OM, 4);
    struct Expect {
        int slot, axis, centre, stroke;
    } slots[] = {{22, 1, 2500, 5000},   {23, 2, 2500, 5000},  {24, 3, 2500, 5000},
                 {25, 4, 2500, 5000},   {26, 5, 1800, 10000}, {27, 6, 1800, 10000},
                 {29, 7, 10000, 20000}, {30, 8, 10000, 20000}};
    for (const Expect& e : slots) {
        const ActuatorSlot& slot = s.slot[e.slot];
        EXPECT_EQ(slot.INF_AXISNO, e.axis) << e.slot;
        EXPECT_EQ(slot.INF_CENTER, e.centre) << e.slot;
        EXPECT_EQ(slot.INF_STROKE, e.stroke) << e.slot;
        EXPECT_EQ(slot.INF_DATA1, 160) << e.slot;
        EXPECT_EQ(slot.INF_DATA2, 140) << e.slot;
        EXPECT_EQ(slot.INF_REVERSE, 0) << e.slot;
        // Saving writes INF_TYPE as the slot's own index, over the pattern bytes.
        EXPECT_EQ(slot.INF_TYPE, e.slot);
        EXPECT_EQ(slot.INF_TOMOVE, before.slot[e.slot].INF_TOMOVE) << "travel is not the dialog's";
    }
    EXPECT_EQ(s.geometry[4].OMD_FTREAD, 950);
    EXPECT_EQ(s.geometry[4].OMD_RTREAD, 950);
    EXPECT_EQ(s.geometry[4].OMD_WBASE, 1360);
}

// On the 7-axis page, the same preset leaves the eighth slot, 14, without an axis, and writes
// geometry[2].
TEST(ActuatorFormTest, OrmixCOnTheSevenAxisPage) {
    const ActuatorPage& page = Page(2);
    ActuatorSetting s = PatternRecord();
    ActuatorPageForm form = LoadPageForm(page, s);
    ApplyPreset(page, page.presets[PresetIndex(page, 1264)], form);
    SavePageForm(page, form, s);
    struct Expect {
        int slot, axis, centre, stroke;
    } slots[] = {{7, 1, 2500, 5000},   {8, 2, 2500, 5000},   {9, 3, 2500, 5000},
                 {10, 4, 2500, 5000},  {11, 5, 1800, 10000}, {12, 6, 1800, 10000},
                 {13, 7, 5000, 10000}, {14, 0, 5000, 10000}};
    for (const Expect& e : slots) {
        EXPECT_EQ(s.slot[e.slot].INF_AXISNO, e.axis) << e.slot;
        EXPECT_EQ(s.slot[e.slot].INF_CENTER, e.centre) << e.slot;
        EXPECT_EQ(s.slot[e.slot].INF_STROKE, e.stroke) << e.slot;
        EXPECT_EQ(s.slot[e.slot].INF_DATA1, 160) << e.slot;
        EXPECT_EQ(s.slot[e.slot].INF_DATA2, 140) << e.slot;
        EXPECT_EQ(s.slot[e.slot].INF_REVERSE, 0) << e.slot;
    }
    EXPECT_EQ(s.geometry[2].OMD_FTREAD, 950);
    EXPECT_EQ(s.geometry[2].OMD_RTREAD, 950);
    EXPECT_EQ(s.geometry[2].OMD_WBASE, 1360);
    EXPECT_EQ(s.OM, 2);
}

TEST(ActuatorFormTest, PresetThatShrinksAStrokeLimitsItsCentresFirst) {
    // ORMIX-S2 on the 7-axis page: seat C/F stroke 8000, centres 4500; a centre of 9000 before
    // the preset must not survive as 9000.
    const ActuatorPage& page = Page(2);
    ActuatorPageForm form = LoadPageForm(page, settings::DefaultActuatorSetting());
    // Row 1135 is a seat centre under stroke row 1134.
    form.rows[Row(page, 1135)].position = 9000;
    const auto sent = ApplyPreset(page, page.presets[PresetIndex(page, 1268)], form);
    EXPECT_EQ(form.rows[Row(page, 1134)].position, 8000);
    EXPECT_EQ(form.rows[Row(page, 1135)].position, 4500);
    EXPECT_EQ(form.rows[Row(page, 1135)].centreMax, 8000);
    // Seat L's centre, 1800, is the preset's value for that row.
    EXPECT_EQ(form.rows[Row(page, 1132)].position, 1800);
    // Seat F has axis 0 in the preset: seven commands.
    EXPECT_EQ(sent.size(), 7u);
}

// Flips every reverse flag on each page and saves over the pattern record, to see which bytes a
// save may change.
TEST(ActuatorFormTest, SaveWritesOnlyThePageFields) {
    for (const ActuatorPage& page : ActuatorPages()) {
        const ActuatorSetting before = PatternRecord();
        ActuatorSetting after = before;
        ActuatorPageForm form = LoadPageForm(page, before);
        for (auto& row : form.rows)
            row.reverse = !row.reverse;
        SavePageForm(page, form, after);
        std::set<int> slots;
        bool hasBoxes = false;
        for (const ActuatorRow& row : page.rows) {
            if (row.kind == ActuatorRowKind::Actuator) {
                slots.insert(row.number);
                // A page counts as having reverse boxes if any actuator row has a nonzero
                // reverseId; otherwise the flipped flags must not reach the record.
                hasBoxes = hasBoxes || row.reverseId != 0;
            }
        }
        for (int k = 0; k < kActuatorSlotCount; ++k) {
            const ActuatorSlot& a = after.slot[k];
            const ActuatorSlot& b = before.slot[k];
            // Slots the page does not use must stay byte-identical.
            if (!slots.count(k)) {
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << page.resourceId << " slot " << k;
                continue;
            }
            EXPECT_EQ(a.INF_TOMOVE, b.INF_TOMOVE);
            EXPECT_EQ(a.INF_TYPE, k);
            EXPECT_EQ(a.INF_REVERSE, hasBoxes ? 1 - b.INF_REVERSE : b.INF_REVERSE)
                << page.resourceId << " slot " << k;
        }
        for (int g = 0; g < kActuatorGeometryCount; ++g) {
            // A page's geometry record is indexed by its type, so only geometry[page.type] may
            // differ; the type 5 page changes none.
            if (g == page.type && page.type != 5)
                continue;  // the 2-axis page has no geometry rows
            EXPECT_EQ(
                std::memcmp(&after.geometry[g], &before.geometry[g], sizeof(ActuatorGeometry)), 0)
                << page.resourceId << " geometry " << g;
        }
        // Saving always sets OM to the page's type.
        EXPECT_EQ(after.OM, page.type);
    }
}

// CheckPageForm takes the layout type and the form. Layout 0 and the unknown type 7 are ignored,
// while a valid type 4 form is written.
TEST(ActuatorFormTest, OkChecks) {
    const ActuatorPage& page = Page(4);
    const ActuatorPageForm good = LoadPageForm(page, settings::DefaultActuatorSetting());
    EXPECT_EQ(CheckPageForm(4, good).action, ActuatorOkAction::Write);
    EXPECT_EQ(CheckPageForm(0, good).action, ActuatorOkAction::Ignore) << "not operated";
    EXPECT_EQ(CheckPageForm(7, good).action, ActuatorOkAction::Ignore);

    struct Case {
        int slider;
        int position;
        int axis;
        ActuatorOkAction action;
    } cases[] = {
        {1126, 999, 0, ActuatorOkAction::Refuse},  {1126, 25001, 0, ActuatorOkAction::Refuse},
        {1127, 5001, 1, ActuatorOkAction::Refuse}, {1127, -1, 1, ActuatorOkAction::Refuse},
        {1127, 2500, 9, ActuatorOkAction::Refuse}, {1127, 2500, -1, ActuatorOkAction::Ignore},
        {1157, 5001, 0, ActuatorOkAction::Refuse}, {1152, 256, 0, ActuatorOkAction::Refuse},
        {1153, -1, 0, ActuatorOkAction::Refuse},   {1127, 5000, 8, ActuatorOkAction::Write},
    };
    for (const Case& c : cases) {
        ActuatorPageForm form = good;
        ActuatorRowState& row = form.rows[Row(page, c.slider)];
        row.position = c.position;
        // Only actuator rows take the case's axis; other rows keep the axis they loaded with.
        if (page.rows[Row(page, c.slider)].kind == ActuatorRowKind::Actuator)
            row.axis = c.axis;
        const ActuatorOkCheck check = CheckPageForm(4, form);
        EXPECT_EQ(check.action, c.action) << c.slider << " " << c.position << " " << c.axis;
        // A message is present exactly when the check refuses.
        EXPECT_EQ(check.message.empty(), c.action != ActuatorOkAction::Refuse);
    }
}

}  // namespace
}  // namespace dialogs
