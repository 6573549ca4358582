/*
 * Builds the fixed row tables of the five layout pages and converts between a stored
 * ActuatorSetting and the per-row control state of one page. A row's index in page.rows is also
 * its index in ActuatorPageForm.rows, so every function that takes a form first checks that the
 * two sizes match. Actuator rows are tied to their group by parentSliderId, which equals the group
 * stroke row's sliderId. StrokeOf follows that link to read the current stroke from the form.
 * LoadPageForm builds the form when the dialog opens, UpdateRow and ApplyPreset change it and
 * produce commands, and CheckPageForm decides whether SavePageForm may write it back.
 */
#include "actuator_form.h"

#include <algorithm>

#include "dialog_texts.h"
#include "value_format.h"

namespace dialogs {
namespace {

using settings::LangId;
using Kind = ActuatorRowKind;
using Group = ActuatorGroup;

// Control identifiers shared by the pages.
constexpr int kBodyStrokeSlider = 1126;
constexpr int kSeatStrokeSlider = 1131;
constexpr int kSeatCfStrokeSlider = 1134;
constexpr int kBaseStrokeSlider = 1249;

// Stroke rows keep their slot in both number and rangeSlot and have no combo, reverse box or
// parent. That slot is also the first actuator's slot in each group built here, so the stroke
// saved into that actuator's INF_STROKE is what the stroke row reads back.
ActuatorRow StrokeRow(Group group, int slider, int edit, int slot) {
    return {Kind::Stroke, group, LangId::DLG_ACTUATORSET_IN_STROKE_MAX, 0, slider, edit, 0, 0,
            slot,         slot};
}

// parent must be a stroke row's sliderId, because StrokeOf follows it to find the row's stroke. A
// reverse id of 0 means the row has no box, and then its stored reverse flag is neither loaded nor
// saved.
ActuatorRow Actuator(Group group, LangId label, int combo, int slider, int edit, int reverse,
                     int parent, int slot, int rangeSlot) {
    return {Kind::Actuator, group, label, combo, slider, edit, reverse, parent, slot, rangeSlot};
}

// Front tread, rear tread and wheelbase of layout `type`.
void AddGeometry(std::vector<ActuatorRow>& rows, int type) {
    // Geometry rows carry the layout type in number, so each layout reads and writes its own
    // ActuatorGeometry record.
    rows.push_back({Kind::FrontTread, Group::Body, LangId::DLG_ACTUATORSET_IN_BODY_FTREAD, 0, 1157,
                    1158, 0, 0, type, 0});
    rows.push_back({Kind::RearTread, Group::Body, LangId::DLG_ACTUATORSET_IN_BODY_RTREAD, 0, 1159,
                    1160, 0, 0, type, 0});
    rows.push_back({Kind::Wheelbase, Group::Body, LangId::DLG_ACTUATORSET_IN_BODY_WHEELBASE, 0,
                    1161, 1162, 0, 0, type, 0});
}

// The four body corners on slots first..first+3; `reverse` false on the page without boxes.
void AddBodyCorners(std::vector<ActuatorRow>& rows, int first, bool reverse) {
    const LangId labels[4] = {
        LangId::DLG_ACTUATORSET_IN_BODY_FL, LangId::DLG_ACTUATORSET_IN_BODY_FR,
        LangId::DLG_ACTUATORSET_IN_BODY_RL, LangId::DLG_ACTUATORSET_IN_BODY_RR};
    // The stroke row takes slot `first`, the same slot as the front-left corner, whose saved
    // INF_STROKE it opens with.
    rows.push_back(StrokeRow(Group::Body, kBodyStrokeSlider, 1137, first));
    // Ids step by one per corner in label order FL, FR, RL, RR. Every corner takes its opening
    // range from slot `first`.
    for (int i = 0; i < 4; ++i)
        rows.push_back(Actuator(Group::Body, labels[i], 1118 + i, 1127 + i, 1138 + i,
                                reverse ? 1163 + i : 0, kBodyStrokeSlider, first + i, first));
}

// Seat L and R on slots first, first+1 under the seat stroke.
void AddSeatPair(std::vector<ActuatorRow>& rows, int first, bool reverse) {
    rows.push_back(StrokeRow(Group::Seat, kSeatStrokeSlider, 1142, first));
    rows.push_back(Actuator(Group::Seat, LangId::DLG_ACTUATORSET_IN_SEAT_L, 1122, 1132, 1143,
                            reverse ? 1167 : 0, kSeatStrokeSlider, first, first));
    rows.push_back(Actuator(Group::Seat, LangId::DLG_ACTUATORSET_IN_SEAT_R, 1123, 1133, 1144,
                            reverse ? 1168 : 0, kSeatStrokeSlider, first + 1, first));
}

// Both data rows share one effect axis combo. LoadPageForm reads their values from page.firstSlot,
// not from this number.
void AddEffect(std::vector<ActuatorRow>& rows, int firstSlot) {
    rows.push_back({Kind::Data1, Group::Effect, LangId::DLG_ACTUATORSET_IN_EFFECT_DATA01,
                    kEffectAxisComboId, 1152, 1154, 0, 0, firstSlot, 0});
    rows.push_back({Kind::Data2, Group::Effect, LangId::DLG_ACTUATORSET_IN_EFFECT_DATA02,
                    kEffectAxisComboId, 1153, 1150, 0, 0, firstSlot, 0});
}

// Presets built here have languageText false; the caller sets it afterwards where needed.
ActuatorPreset Preset(int button, std::u16string text, std::vector<int> axes,
                      std::vector<PresetGroup> groups, std::optional<std::array<int, 3>> geometry) {
    return {button, std::move(text), false, std::move(axes), std::move(groups), geometry};
}

ActuatorPage SixAxis() {
    ActuatorPage p{1, 141, 0, LangId::DLG_ACTUATORSET_MODE_01, 8, 1, {}, {}};
    // Slots 1 to 4 hold the body and slots 5 and 6 the seats. The six axes go to the six actuator
    // rows in page order.
    AddBodyCorners(p.rows, 1, false);
    AddGeometry(p.rows, 1);
    AddSeatPair(p.rows, 5, false);
    AddEffect(p.rows, 1);
    const std::vector<int> axes = {1, 2, 3, 4, 5, 6};
    p.presets = {
        Preset(1264, u"ORMIX-A1", axes,
               {{kBodyStrokeSlider, 5000, 2500}, {kSeatStrokeSlider, 10000, 1800}},
               std::array<int, 3>{710, 800, 1000}),
        Preset(1268, u"ORMIX-S2", axes,
               {{kBodyStrokeSlider, 5000, 2500}, {kSeatStrokeSlider, 10000, 5000}},
               std::array<int, 3>{975, 975, 1127}),
    };
    return p;
}

ActuatorPage SevenAxis() {
    ActuatorPage p{2, 142, 1, LangId::DLG_ACTUATORSET_MODE_02, 8, 7, {}, {}};
    AddBodyCorners(p.rows, 7, true);
    AddGeometry(p.rows, 2);
    AddSeatPair(p.rows, 11, true);
    p.rows.push_back(StrokeRow(Group::Seat, kSeatCfStrokeSlider, 1145, 13));
    p.rows.push_back(Actuator(Group::Seat, LangId::DLG_ACTUATORSET_IN_SEAT_C, 1124, 1135, 1146,
                              1148, kSeatCfStrokeSlider, 13, 13));
    p.rows.push_back(Actuator(Group::Seat, LangId::DLG_ACTUATORSET_IN_SEAT_F, 1125, 1136, 1147,
                              1149, kSeatCfStrokeSlider, 14, 13));
    AddEffect(p.rows, 7);
    // There are eight actuator rows: four corners plus seat L, R, C and F. The trailing 0 leaves
    // seat F without an axis, so presets send it no command.
    const std::vector<int> axes = {1, 2, 3, 4, 5, 6, 7, 0};
    // Only the seat strokes and the centre/front centre vary between presets; the body group is
    // the same in every one.
    auto groups = [](int seatStroke, int cfStroke, int cfCentre) {
        return std::vector<PresetGroup>{{kBodyStrokeSlider, 5000, 2500},
                                        {kSeatStrokeSlider, seatStroke, 1800},
                                        {kSeatCfStrokeSlider, cfStroke, cfCentre}};
    };
    p.presets = {
        Preset(1264, u"ORMIX-C", axes, groups(10000, 10000, 5000),
               std::array<int, 3>{950, 950, 1360}),
        Preset(1265, u"ORMIX-P", axes, groups(5000, 10000, 5000),
               std::array<int, 3>{800, 800, 1040}),
        Preset(1266, u"ORMIX-D2P", axes, groups(10000, 10000, 5000),
               std::array<int, 3>{710, 800, 1000}),
        Preset(1267, u"ORMIX-D2", axes, groups(10000, 10000, 5000),
               std::array<int, 3>{710, 800, 1000}),
        Preset(1268, u"ORMIX-S2", axes, groups(5000, 8000, 4500),
               std::array<int, 3>{975, 975, 1127}),
    };
    return p;
}

ActuatorPage LongBody() {
    ActuatorPage p{3, 143, 3, LangId::DLG_ACTUATORSET_MODE_03, 4, 15, {}, {}};
    AddBodyCorners(p.rows, 15, true);
    // The front-centre and rear-centre rows hang under the body stroke and take their opening
    // range from slot 15, like the corners.
    p.rows.push_back(Actuator(Group::Body, LangId::DLG_ACTUATORSET_IN_BODY_FC, 1122, 1134, 1145,
                              1167, kBodyStrokeSlider, 19, 15));
    p.rows.push_back(Actuator(Group::Body, LangId::DLG_ACTUATORSET_IN_BODY_RC, 1123, 1132, 1143,
                              1168, kBodyStrokeSlider, 20, 15));
    AddGeometry(p.rows, 3);
    p.rows.push_back(StrokeRow(Group::Seat, kSeatStrokeSlider, 1142, 21));
    p.rows.push_back(Actuator(Group::Seat, LangId::DLG_ACTUATORSET_IN_SEAT_C, 1124, 1135, 1146,
                              1148, kSeatStrokeSlider, 21, 21));
    AddEffect(p.rows, 15);
    // There are seven actuator rows here. The corners get axes 1 to 4, and the front-centre,
    // rear-centre and seat rows get 0.
    ActuatorPreset reset =
        Preset(1264, u"", {1, 2, 3, 4, 0, 0, 0},
               {{kBodyStrokeSlider, 5000, 2500}, {kSeatStrokeSlider, 10000, 5000}},
               std::array<int, 3>{810, 810, 1040});
    reset.languageText = true;
    p.presets = {reset};
    return p;
}

ActuatorPage EightAxis() {
    ActuatorPage p{4, 148, 2, LangId::DLG_ACTUATORSET_MODE_05, 8, 22, {}, {}};
    AddBodyCorners(p.rows, 22, true);
    AddGeometry(p.rows, 4);
    AddSeatPair(p.rows, 26, true);
    p.rows.push_back(StrokeRow(Group::Base, kBaseStrokeSlider, 1250, 29));
    p.rows.push_back(Actuator(Group::Base, LangId::DLG_ACTUATORSET_IN_BODY_F, 1256, 1257, 1258,
                              1254, kBaseStrokeSlider, 29, 29));
    // The rear base actuator opens with the range of its own stored stroke.
    p.rows.push_back(Actuator(Group::Base, LangId::DLG_ACTUATORSET_IN_BODY_R, 1261, 1262, 1263,
                              1259, kBaseStrokeSlider, 30, 30));
    AddEffect(p.rows, 22);
    const std::vector<int> axes = {1, 2, 3, 4, 5, 6, 7, 8};
    // Every preset uses the same body and base groups; only the seat stroke varies.
    auto groups = [](int seatStroke) {
        return std::vector<PresetGroup>{{kBodyStrokeSlider, 5000, 2500},
                                        {kSeatStrokeSlider, seatStroke, 1800},
                                        {kBaseStrokeSlider, 20000, 10000}};
    };
    p.presets = {
        Preset(1264, u"ORMIX-C", axes, groups(10000), std::array<int, 3>{950, 950, 1360}),
        Preset(1265, u"ORMIX-P", axes, groups(5000), std::array<int, 3>{800, 800, 1040}),
        Preset(1266, u"ORMIX-D2P", axes, groups(10000), std::array<int, 3>{710, 800, 1000}),
        Preset(1267, u"ORMIX-D2", axes, groups(10000), std::array<int, 3>{710, 800, 1000}),
        Preset(1268, u"ORMIX-S2", axes, groups(10000), std::array<int, 3>{975, 975, 1127}),
    };
    return p;
}

ActuatorPage TwoAxis() {
    ActuatorPage p{5, 147, 4, LangId::DLG_ACTUATORSET_MODE_04, 8, 31, {}, {}};
    AddSeatPair(p.rows, 31, false);
    AddEffect(p.rows, 31);
    const std::vector<PresetGroup> seat = {{kSeatStrokeSlider, 10000, 5000}};
    // No geometry is given, and this page has no geometry rows. A preset here changes only the
    // axes, the seat group and the effect data, and the two presets differ only in the axes given
    // to L and R.
    p.presets = {
        Preset(1264, u"ORMIX-S1", {1, 2}, seat, std::nullopt),
        Preset(1268, u"ORMIX-S2", {5, 6}, seat, std::nullopt),
    };
    return p;
}

bool IsGeometry(Kind kind) {
    return kind == Kind::FrontTread || kind == Kind::RearTread || kind == Kind::Wheelbase;
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kActuatorSlotCount;
}

// Returns null for non-geometry kinds. Both callers pass only geometry kinds, so their
// dereferences never see null.
std::int32_t* GeometryField(ActuatorGeometry& g, Kind kind) {
    switch (kind) {
        case Kind::FrontTread:
            return &g.OMD_FTREAD;
        case Kind::RearTread:
            return &g.OMD_RTREAD;
        case Kind::Wheelbase:
            return &g.OMD_WBASE;
        default:
            return nullptr;
    }
}

// Returns the first matching row's position, or 0 when the page has no such row. Bounding by both
// sizes keeps a short form from being read past its end.
int PositionOfRow(const ActuatorPage& page, const ActuatorPageForm& form, Kind kind) {
    for (size_t i = 0; i < page.rows.size() && i < form.rows.size(); ++i)
        if (page.rows[i].kind == kind)
            return form.rows[i].position;
    return 0;
}

// The stroke of an actuator row: its parent slider's position.
std::optional<int> StrokeOf(const ActuatorPage& page, const ActuatorPageForm& form,
                            const ActuatorRow& row) {
    // Rows without a parent carry 0, which FindRowBySlider maps to -1. Stroke, data and geometry
    // rows therefore give nullopt.
    const int parent = FindRowBySlider(page, row.parentSliderId);
    if (parent < 0 || static_cast<size_t>(parent) >= form.rows.size())
        return std::nullopt;
    return form.rows[static_cast<size_t>(parent)].position;
}

}  // namespace

const std::array<ActuatorPage, 5>& ActuatorPages() {
    // This is a function-local static built on the first call, so pointers from PageOfType stay
    // valid. The array order matches tabIndex 0 to 4.
    static const std::array<ActuatorPage, 5> pages = {SixAxis(), SevenAxis(), EightAxis(),
                                                      LongBody(), TwoAxis()};
    return pages;
}

const ActuatorPage* PageOfType(int type) {
    // This is a linear search. Type 0 and unknown types give null, which CheckPageForm turns into
    // Ignore.
    for (const ActuatorPage& page : ActuatorPages())
        if (page.type == type)
            return &page;
    return nullptr;
}

const std::array<LayoutItem, 6>& LayoutItems() {
    // Types run 0, 1, 2, 4, 3, 5, so after the first item the combo order matches the tab order of
    // ActuatorPages.
    static const std::array<LayoutItem, 6> items = {{
        {LangId::DLG_ACTUATORSET_MODE_NOMOVE, 0},
        {LangId::DLG_ACTUATORSET_MODE_01, 1},
        {LangId::DLG_ACTUATORSET_MODE_02, 2},
        {LangId::DLG_ACTUATORSET_MODE_05, 4},
        {LangId::DLG_ACTUATORSET_MODE_03, 3},
        {LangId::DLG_ACTUATORSET_MODE_04, 5},
    }};
    return items;
}

int FindRowBySlider(const ActuatorPage& page, int sliderId) {
    // 0 marks "no slider", so a parentSliderId of 0 never matches a row.
    if (sliderId == 0)
        return -1;
    for (size_t i = 0; i < page.rows.size(); ++i)
        if (page.rows[i].sliderId == sliderId)
            return static_cast<int>(i);
    return -1;
}

SliderRange RangeOf(const ActuatorRow& row, int centreMax) {
    switch (row.kind) {
        case Kind::Stroke:
            return {kStrokeMin, kStrokeMax};
        case Kind::Actuator:
            // A negative centreMax gives 0..0 instead of an inverted range.
            return {0, std::max(centreMax, 0)};
        case Kind::Data1:
        case Kind::Data2:
            return {0, kEffectDataMax};
        case Kind::FrontTread:
        case Kind::RearTread:
        case Kind::Wheelbase:
            // Geometry kinds fall through to the shared return below, which also covers any value
            // outside the listed enumerators.
            break;
    }
    return {0, kGeometryMax};
}

std::string RowText(const ActuatorRow& row, int position) {
    const bool hundredths = row.kind == Kind::Stroke || row.kind == Kind::Actuator;
    return FormatPosition(position, hundredths ? ValueFormat::Hundredths : ValueFormat::Whole);
}

ActuatorPageForm LoadPageForm(const ActuatorPage& page, const ActuatorSetting& setting) {
    ActuatorPageForm form;
    form.rows.resize(page.rows.size());
    // Slot numbers outside 0..kActuatorSlotCount-1 fall back to slot 0 rather than indexing
    // outside setting.slot.
    auto slot = [&](int k) -> const ActuatorSlot& { return setting.slot[ValidSlot(k) ? k : 0]; };
    for (size_t i = 0; i < page.rows.size(); ++i) {
        const ActuatorRow& row = page.rows[i];
        ActuatorRowState& state = form.rows[i];
        switch (row.kind) {
            case Kind::Stroke:
                state.position = LimitPosition(slot(row.number).INF_STROKE, kStrokeMin, kStrokeMax);
                break;
            case Kind::Actuator: {
                // The range is the stored stroke as far as the stroke slider could hold it, so a
                // stroke of 0 or less (or above the largest) still gives a usable range.
                state.centreMax =
                    LimitPosition(slot(row.rangeSlot).INF_STROKE, kStrokeMin, kStrokeMax);
                // The centre comes from the row's own slot but is ranged by rangeSlot. For
                // example, a stored stroke of -5 gives centreMax 1000, and a stored centre of 3000
                // then opens at 1000.
                const ActuatorSlot& s = slot(row.number);
                state.position = LimitPosition(s.INF_CENTER, 0, state.centreMax);
                // A stored axis outside 0..axisItemMax opens as 0, meaning no axis.
                state.axis =
                    s.INF_AXISNO >= 0 && s.INF_AXISNO <= page.axisItemMax ? s.INF_AXISNO : 0;
                state.reverse = row.reverseId != 0 && s.INF_REVERSE != 0;
                break;
            }
            case Kind::Data1:
                // Both data rows use the page's first slot, so values stored in the page's other
                // slots are not shown.
                state.position = LimitPosition(slot(page.firstSlot).INF_DATA1, 0, kEffectDataMax);
                break;
            case Kind::Data2:
                state.position = LimitPosition(slot(page.firstSlot).INF_DATA2, 0, kEffectDataMax);
                break;
            case Kind::FrontTread:
            case Kind::RearTread:
            case Kind::Wheelbase: {
                // The record is a copy, and a geometry number out of range falls back to record 0.
                ActuatorGeometry g =
                    setting.geometry[row.number >= 0 && row.number < kActuatorGeometryCount
                                         ? row.number
                                         : 0];
                state.position = LimitPosition(*GeometryField(g, row.kind), 0, kGeometryMax);
                break;
            }
        }
    }
    return form;
}

// slot is value-initialised, so every field except axis, stroke and reverse is 0. For example,
// stroke 5000 with centre 1800 reversed targets 3200, while centre 6000 reversed gives -1000,
// which becomes 0.
ActuatorCommand PositioningCommand(int axis, int stroke, int centre, bool reverse) {
    ActuatorCommand c;
    c.slot.INF_AXISNO = axis;
    c.slot.INF_STROKE = stroke;
    c.slot.INF_REVERSE = reverse ? 1 : 0;
    c.move = kTestMove;
    const int target = reverse ? stroke - centre : centre;
    c.target.position = target > 0 ? target : 0;
    return c;
}

std::vector<ActuatorCommand> UpdateRow(const ActuatorPage& page, ActuatorPageForm& form,
                                       size_t index, bool send) {
    std::vector<ActuatorCommand> commands;
    if (index >= page.rows.size() || form.rows.size() != page.rows.size())
        return commands;
    const ActuatorRow& row = page.rows[index];
    // Each row whose parent is this slider gets the new stroke as its range and has its position
    // clamped into it. For example, lowering the stroke from 5000 to 3000 moves a centre of 4000
    // down to 3000; with send and axis 2, that child yields one command targeting 3000.
    if (row.kind == Kind::Stroke) {
        const int stroke = form.rows[index].position;
        for (size_t j = 0; j < page.rows.size(); ++j) {
            if (page.rows[j].parentSliderId != row.sliderId)
                continue;
            ActuatorRowState& child = form.rows[j];
            child.centreMax = stroke;
            child.position = LimitPosition(child.position, 0, stroke);
            // Children are actuator rows, never stroke rows, so the recursion goes only one level
            // deep and adds at most one command per child.
            std::vector<ActuatorCommand> more = UpdateRow(page, form, j, send);
            commands.insert(commands.end(), more.begin(), more.end());
        }
        return commands;
    }
    // Only actuator rows move anything; data and geometry rows return an empty list.
    if (!send || row.kind != Kind::Actuator)
        return commands;
    const ActuatorRowState& state = form.rows[index];
    const std::optional<int> stroke = StrokeOf(page, form, row);
    // An axis of 0 (none) or -1 (no selection) sends nothing, and neither does a row whose parent
    // stroke row is missing.
    if (state.axis > 0 && stroke)
        commands.push_back(PositioningCommand(state.axis, *stroke, state.position, state.reverse));
    return commands;
}

std::vector<ActuatorCommand> ShownCentreCommands(const ActuatorPage& page,
                                                 const ActuatorPageForm& form) {
    std::vector<ActuatorCommand> commands;
    if (form.rows.size() != page.rows.size())
        return commands;
    for (size_t i = 0; i < page.rows.size(); ++i) {
        const ActuatorRow& row = page.rows[i];
        const ActuatorRowState& state = form.rows[i];
        // Non-actuator rows give nullopt here and also fail the kind test, so only actuator rows
        // with an axis produce commands.
        const std::optional<int> stroke = StrokeOf(page, form, row);
        if (row.kind == Kind::Actuator && state.axis > 0 && stroke)
            commands.push_back(
                PositioningCommand(state.axis, *stroke, state.position, state.reverse));
    }
    return commands;
}

std::optional<ActuatorCommand> EffectCommand(const ActuatorPage& page,
                                             const ActuatorPageForm& form) {
    if (form.rows.size() != page.rows.size())
        return std::nullopt;
    int effectAxis = 0;
    bool haveData2 = false;
    // Each page built here has one Data1 row and one Data2 row. The effect axis is read from the
    // Data1 row's combo state.
    for (size_t i = 0; i < page.rows.size(); ++i) {
        if (page.rows[i].kind == Kind::Data1)
            effectAxis = form.rows[i].axis;
        haveData2 = haveData2 || page.rows[i].kind == Kind::Data2;
    }
    if (effectAxis <= 0 || !haveData2)
        return std::nullopt;
    // Only the first actuator row using the effect axis vibrates. If its stroke cannot be found,
    // the result is nothing rather than a later row.
    for (size_t i = 0; i < page.rows.size(); ++i) {
        const ActuatorRow& row = page.rows[i];
        const ActuatorRowState& state = form.rows[i];
        if (row.kind != Kind::Actuator || state.axis != effectAxis)
            continue;
        const std::optional<int> stroke = StrokeOf(page, form, row);
        if (!stroke)
            return std::nullopt;
        // The vibration runs about the position the actuator was centred to, so a reversed
        // actuator does not jump to the mirrored side when the test starts.
        ActuatorCommand c = PositioningCommand(effectAxis, *stroke, state.position, state.reverse);
        c.slot.INF_CENTER = state.position;
        c.target.vibration = 1;
        // Period and amplitude come from the data rows' positions, which CheckPageForm keeps
        // within 0..255.
        c.target.period = PositionOfRow(page, form, Kind::Data1);
        c.target.amplitude = PositionOfRow(page, form, Kind::Data2);
        return c;
    }
    return std::nullopt;
}

std::vector<ActuatorCommand> ApplyPreset(const ActuatorPage& page, const ActuatorPreset& preset,
                                         ActuatorPageForm& form) {
    std::vector<ActuatorCommand> commands;
    if (form.rows.size() != page.rows.size())
        return commands;
    // actuator counts only actuator rows, so axes[k] goes to the k-th actuator row in page order.
    // Rows past the end of axes keep their current axis.
    size_t actuator = 0;
    for (size_t i = 0; i < page.rows.size(); ++i) {
        if (page.rows[i].kind != Kind::Actuator)
            continue;
        form.rows[i].reverse = false;
        if (actuator < preset.axes.size())
            form.rows[i].axis = preset.axes[actuator];
        ++actuator;
    }
    for (const PresetGroup& group : preset.groups) {
        // Groups whose stroke slider is not on this page are skipped.
        const int strokeRow = FindRowBySlider(page, group.strokeSliderId);
        if (strokeRow < 0)
            continue;
        const auto s = static_cast<size_t>(strokeRow);
        form.rows[s].position = LimitPosition(group.stroke, kStrokeMin, kStrokeMax);
        // This first update, without sending, re-ranges the children to the new stroke, so the
        // centres below are limited against the new range. For example, with an old stroke of 1000
        // and a group of stroke 10000 and centre 5000, skipping this step would cut the centre to
        // 1000.
        UpdateRow(page, form, s, false);
        for (size_t j = 0; j < page.rows.size(); ++j)
            if (page.rows[j].parentSliderId == group.strokeSliderId)
                form.rows[j].position = LimitPosition(group.centre, 0, form.rows[j].centreMax);
        // The second update repeats the clamping, which now changes nothing, and produces one
        // command per child with an axis, using the new axes and centres.
        std::vector<ActuatorCommand> moved = UpdateRow(page, form, s, true);
        commands.insert(commands.end(), moved.begin(), moved.end());
    }
    // Geometry and effect data are set after the commands, which do not use them. Geometry values
    // are taken unchecked, and presets without geometry leave the geometry rows as they are.
    for (size_t i = 0; i < page.rows.size(); ++i) {
        const Kind kind = page.rows[i].kind;
        if (IsGeometry(kind) && preset.geometry) {
            const size_t k = kind == Kind::FrontTread ? 0 : kind == Kind::RearTread ? 1 : 2;
            form.rows[i].position = (*preset.geometry)[k];
        } else if (kind == Kind::Data1) {
            form.rows[i].position = kPresetData1;
        } else if (kind == Kind::Data2) {
            form.rows[i].position = kPresetData2;
        }
    }
    return commands;
}

ActuatorOkCheck CheckPageForm(int type, const ActuatorPageForm& form) {
    const ActuatorPage* page = PageOfType(type);
    if (page == nullptr || form.rows.size() != page->rows.size())
        return {ActuatorOkAction::Ignore, {}};
    auto refuse = [](int min, int max) {
        return ActuatorOkCheck{ActuatorOkAction::Refuse, RangeMessage(min, max)};
    };
    for (size_t i = 0; i < page->rows.size(); ++i) {
        const ActuatorRow& row = page->rows[i];
        const ActuatorRowState& state = form.rows[i];
        int max = 0;
        if (row.kind == Kind::Actuator) {
            // A combo with no selection reports -1, and OK then does nothing instead of refusing.
            if (state.axis < 0)
                return {ActuatorOkAction::Ignore, {}};
            if (state.axis > page->axisItemMax)
                return refuse(0, page->axisItemMax);
            // A centre is checked against the current stroke slider position, not the row's stored
            // centreMax.
            const std::optional<int> stroke = StrokeOf(*page, form, row);
            if (!stroke)
                return {ActuatorOkAction::Ignore, {}};
            max = *stroke;
        }
        // For non-actuator rows max stays 0, which RangeOf ignores for those kinds.
        const SliderRange range = RangeOf(row, max);
        // The first row out of range decides the message. For example, a stroke row at 500 is
        // refused with 1000..25000.
        if (state.position < range.min || state.position > range.max)
            return refuse(range.min, range.max);
    }
    return {ActuatorOkAction::Write, {}};
}

void SavePageForm(const ActuatorPage& page, const ActuatorPageForm& form,
                  ActuatorSetting& setting) {
    if (form.rows.size() != page.rows.size())
        return;
    // Each is 0 when the page has no such row.
    const int data1 = PositionOfRow(page, form, Kind::Data1);
    const int data2 = PositionOfRow(page, form, Kind::Data2);
    for (size_t i = 0; i < page.rows.size(); ++i) {
        const ActuatorRow& row = page.rows[i];
        const ActuatorRowState& state = form.rows[i];
        // Geometry is written to the record named by the row's number, which is the page's layout
        // type.
        if (IsGeometry(row.kind) && row.number >= 0 && row.number < kActuatorGeometryCount) {
            *GeometryField(setting.geometry[row.number], row.kind) = state.position;
        } else if (row.kind == Kind::Actuator && ValidSlot(row.number)) {
            ActuatorSlot& slot = setting.slot[row.number];
            slot.INF_AXISNO = state.axis;
            slot.INF_CENTER = state.position;
            // If the parent stroke row cannot be found, the stored stroke is kept.
            slot.INF_STROKE = StrokeOf(page, form, row).value_or(slot.INF_STROKE);
            // Every actuator slot of the page receives the same Data1 and Data2.
            slot.INF_DATA1 = data1;
            slot.INF_DATA2 = data2;
            if (row.reverseId != 0)
                slot.INF_REVERSE = state.reverse ? 1 : 0;
            slot.INF_TYPE = row.number;
        }
    }
    // The layout type is set last and only once the sizes match; on a mismatch the function has
    // already returned and the setting is unchanged.
    setting.OM = page.type;
}

}  // namespace dialogs
