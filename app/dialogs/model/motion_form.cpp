/*
 * Describes every motion slider of the body, seat and base groups in one constant table and uses
 * it to move values between the setting records and slider positions. Each row names its group,
 * control ids, range, display format, a conversion and the byte offset of its field, so loading
 * and storing walk the table and copy through that offset instead of naming fields. LoadMotionForm
 * clamps copies of the body and seat records before converting them, and ApplyMotionForm stores
 * every position back and then clamps the records again. The file also lists the modes a support
 * mask allows, sorts and finds soft items by lowercased title, and checks and writes the vehicle
 * choice.
 */
#include "motion_form.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dialog_texts.h"
#include "platform/text.h"

namespace dialogs {
namespace {

using settings::LangId;
using G = MotionGroup;
using C = MotionConversion;
using F = ValueFormat;

// A requiredFlag of 0 means the row is always enabled; hidden defaults to false.
constexpr MotionSlider Row(G g, int label, int slider, int edit, LangId text, int min, int max,
                           F format, C conv, size_t offset, int flag = 0, bool hidden = false) {
    return MotionSlider{g, label, slider, edit, text, min, max, format, conv, offset, flag, hidden};
}

// These give the byte offsets the rows carry. They are undefined right after the table.
#define BODY(field) offsetof(BodySetting, field)
#define SEAT(field) offsetof(ChairSetting, field)
#define BASE(field) offsetof(BodyBaseSetting, field)

// A row's index here is its index in MotionForm::positions, so reordering rows changes which
// position maps to which field. Each conversion must match its field's type: Whole rows point at
// int32 fields and all other rows at doubles.
constexpr std::array<MotionSlider, kMotionSliderCount> kSliders{{
    // Body group.
    Row(G::Body, 1166, 1005, 1027, LangId::DLG_MOTIONSET_IN_ACTUATOR_SPEED, 1, 250, F::Whole,
        C::Whole, BODY(BODY_AMSD_SPEED)),
    Row(G::Body, 1167, 1006, 1028, LangId::DLG_MOTIONSET_IN_ACTUATOR_ACCEL, 1, 3000, F::Whole,
        C::Whole, BODY(BODY_AMSD_ACCEL)),
    Row(G::Body, 1168, 1014, 1037, LangId::DLG_MOTIONSET_IN_ACTUATOR_DECEL, 1, 3000, F::Whole,
        C::Whole, BODY(BODY_AMSD_SLOWDOWN)),
    Row(G::Body, 1169, 1007, 1029, LangId::DLG_MOTIONSET_IN_BODY_MOVING_AVG, 2, 100, F::Whole,
        C::Whole, BODY(BODY_AVG)),
    Row(G::Body, 1170, 1008, 1030, LangId::DLG_MOTIONSET_IN_BODY_RATE_FORWARD_AND_BACK, 0, 500,
        F::Tenths, C::Tenths, BODY(BODY_RATE_FR)),
    Row(G::Body, 1171, 1016, 1039, LangId::DLG_MOTIONSET_IN_BODY_RATE_LEFT_AND_RIGHT, 0, 500,
        F::Tenths, C::Tenths, BODY(BODY_RATE_FL)),
    Row(G::Body, 1172, 1020, 1043, LangId::DLG_MOTIONSET_IN_BODY_RATE_UP_AND_DOWN, 0, 500,
        F::Tenths, C::Tenths, BODY(BODY_RATE_UD)),
    // Seat group: the L,R pair, the C,F pair, then the rates.
    Row(G::Seat, 1174, 1009, 1031, LangId::DLG_MOTIONSET_IN_ACTUATOR_SPEED, 1, 250, F::Whole,
        C::Whole, SEAT(CHAIR_AMSD_SPEED)),
    Row(G::Seat, 1175, 1010, 1032, LangId::DLG_MOTIONSET_IN_ACTUATOR_ACCEL, 1, 3000, F::Whole,
        C::Whole, SEAT(CHAIR_AMSD_ACCEL)),
    Row(G::Seat, 1176, 1019, 1042, LangId::DLG_MOTIONSET_IN_ACTUATOR_DECEL, 1, 3000, F::Whole,
        C::Whole, SEAT(CHAIR_AMSD_SLOWDOWN)),
    Row(G::Seat, 1177, 1021, 1044, LangId::DLG_MOTIONSET_IN_ACTUATOR_SPEED, 1, 250, F::Whole,
        C::Whole, SEAT(CHAIR_AMSD2_SPEED)),
    Row(G::Seat, 1178, 1022, 1045, LangId::DLG_MOTIONSET_IN_ACTUATOR_ACCEL, 1, 3000, F::Whole,
        C::Whole, SEAT(CHAIR_AMSD2_ACCEL)),
    Row(G::Seat, 1179, 1023, 1046, LangId::DLG_MOTIONSET_IN_ACTUATOR_DECEL, 1, 3000, F::Whole,
        C::Whole, SEAT(CHAIR_AMSD2_SLOWDOWN)),
    Row(G::Seat, 1180, 1011, 1034, LangId::DLG_MOTIONSET_IN_SEAT_MOVING_AVG, 2, 100, F::Whole,
        C::Whole, SEAT(CHAIR_AVG)),
    Row(G::Seat, 1181, 1012, 1035, LangId::DLG_MOTIONSET_IN_SEAT_RATE_FORWARD_AND_BACK, 0, 500,
        F::Tenths, C::Tenths, SEAT(CHAIR_RATE_FB), kSupportSeatForwardBack),
    Row(G::Seat, 1182, 1018, 1041, LangId::DLG_MOTIONSET_IN_SEAT_RATE_LEFT_AND_RIGHT, 0, 500,
        F::Tenths, C::Tenths, SEAT(CHAIR_RATE_RL), kSupportSeatLeftRight),
    Row(G::Seat, 1183, 1017, 1040, LangId::DLG_MOTIONSET_IN_SEAT_RATE_ROTATION_FRONT, 0, 500,
        F::Tenths, C::Tenths, SEAT(CHAIR_RATE_R_F)),
    Row(G::Seat, 1184, 1013, 1036, LangId::DLG_MOTIONSET_IN_SEAT_RATE_ROTATION_REAR, 0, 500,
        F::Tenths, C::Tenths, SEAT(CHAIR_RATE_R_R)),
    Row(G::Seat, 1185, 1015, 1038, LangId::DLG_MOTIONSET_IN_SEAT_RATE_SLIDE_START, 0, 600,
        F::Tenths, C::SlideAngle, SEAT(CHAIR_SLIDE_S)),
    // Base group: front and rear moves, return amounts and free widths, then the gains.
    Row(G::Base, 1195, 1024, 1047, LangId::DLG_MOTIONSET_IN_ACTUATOR_SPEED, 1, 250, F::Whole,
        C::Whole, BASE(BODYBASE_F_AMSD_SPEED)),
    Row(G::Base, 1196, 1025, 1048, LangId::DLG_MOTIONSET_IN_ACTUATOR_ACCEL, 1, 3000, F::Whole,
        C::Whole, BASE(BODYBASE_F_AMSD_ACCEL)),
    Row(G::Base, 1201, 1054, 1055, LangId::DLG_MOTIONSET_IN_ACTUATOR_DECEL, 1, 3000, F::Whole,
        C::Whole, BASE(BODYBASE_F_AMSD_SLOWDOWN)),
    Row(G::Base, 1203, 1056, 1058, LangId::DLG_MOTIONSET_IN_ACTUATOR_SPEED, 1, 250, F::Whole,
        C::Whole, BASE(BODYBASE_R_AMSD_SPEED)),
    Row(G::Base, 1204, 1057, 1059, LangId::DLG_MOTIONSET_IN_ACTUATOR_ACCEL, 1, 3000, F::Whole,
        C::Whole, BASE(BODYBASE_R_AMSD_ACCEL)),
    Row(G::Base, 1205, 1060, 1064, LangId::DLG_MOTIONSET_IN_ACTUATOR_DECEL, 1, 3000, F::Whole,
        C::Whole, BASE(BODYBASE_R_AMSD_SLOWDOWN)),
    Row(G::Base, 1207, 1066, 1067, LangId::DLG_MOTIONSET_IN_BASE_FRONT_MODOSHI, 1, 300, F::Whole,
        C::WholeDouble, BASE(BODYBASE_FRONT_MODOSHI)),
    Row(G::Base, 1197, 1065, 1068, LangId::DLG_MOTIONSET_IN_BASE_FRONT_ZERO, 0, 10000, F::Whole,
        C::WholeDouble, BASE(BODYBASE_FRONT_ZERO)),
    Row(G::Base, 1200, 1052, 1053, LangId::DLG_MOTIONSET_IN_BASE_REAR_MODOSHI, 1, 300, F::Whole,
        C::WholeDouble, BASE(BODYBASE_REAR_MODOSHI)),
    Row(G::Base, 1198, 1026, 1049, LangId::DLG_MOTIONSET_IN_BASE_REAR_ZERO, 0, 10000, F::Whole,
        C::WholeDouble, BASE(BODYBASE_REAR_ZERO)),
    Row(G::Base, 1208, 1069, 1070, LangId::DLG_MOTIONSET_IN_BASE_OVER_FRONT, 1, 1000, F::Hundredths,
        C::Hundredths, BASE(BODYBASE_OVER_F)),
    Row(G::Base, 1199, 1050, 1051, LangId::DLG_MOTIONSET_IN_BASE_OVER_REAR, 1, 1000, F::Hundredths,
        C::Hundredths, BASE(BODYBASE_OVER_R)),
    Row(G::Base, 1212, 1076, 1077, LangId::DLG_MOTIONSET_IN_BASE_MULTI4, 1, 10000, F::Hundredths,
        C::Hundredths, BASE(BODYBASE_MULTI_4)),
    Row(G::Base, 1209, 1075, 1078, LangId::DLG_MOTIONSET_IN_BASE_MULTI5, 1, 10000, F::Hundredths,
        C::Hundredths, BASE(BODYBASE_MULTI_5)),
    Row(G::Base, 1213, 1079, 1080, LangId::DLG_MOTIONSET_IN_BASE_MULTI7, 1, 10000, F::Hundredths,
        C::Hundredths, BASE(BODYBASE_MULTI_7), 0, true),
    Row(G::Base, 1211, 1073, 1074, LangId::DLG_MOTIONSET_IN_BASE_MULTI8, 1, 10000, F::Hundredths,
        C::Hundredths, BASE(BODYBASE_MULTI_8)),
    Row(G::Base, 1210, 1071, 1072, LangId::DLG_MOTIONSET_IN_BASE_MULTI9, 1, 10000, F::Hundredths,
        C::Hundredths, BASE(BODYBASE_MULTI_9)),
}};

#undef BODY
#undef SEAT
#undef BASE

// memcpy reads the field at a byte offset without depending on its alignment or type punning.
std::int32_t ReadInt(const void* record, size_t offset) {
    std::int32_t v;
    std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
    return v;
}

double ReadDouble(const void* record, size_t offset) {
    double v;
    std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
    return v;
}

void WriteInt(void* record, size_t offset, std::int32_t v) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &v, sizeof v);
}

void WriteDouble(void* record, size_t offset, double v) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &v, sizeof v);
}

/// The stored field as a slider position, limited to the slider's range.
int PositionOf(const MotionSlider& s, const void* record) {
    // Tenths and Hundredths scale the stored value up before PositionFromRaw, and 0.5 is added
    // first. A stored 2.5 in a Tenths row, for example, hands PositionFromRaw 25.5.
    switch (s.conversion) {
        case C::Whole:
            return LimitPosition(ReadInt(record, s.offset), s.min, s.max);
        case C::WholeDouble:
            return PositionFromRaw(ReadDouble(record, s.offset), s.min, s.max);
        case C::Tenths:
            return PositionFromRaw(ReadDouble(record, s.offset) / 0.1 + 0.5, s.min, s.max);
        case C::Hundredths:
            return PositionFromRaw(ReadDouble(record, s.offset) / 0.01 + 0.5, s.min, s.max);
        case C::SlideAngle:
            // A slide angle is stored in radians, converted to degrees here, then taken in tenths
            // like the other rates.
            return PositionFromRaw(ReadDouble(record, s.offset) / 0.1 * kDegreesPerRadian + 0.5,
                                   s.min, s.max);
    }
    // Reached only when the conversion holds a value outside the enum; the slider then sits at its
    // minimum.
    return s.min;
}

// The inverse of PositionOf without the 0.5. Position 25 in a Tenths row stores 2.5, and a
// SlideAngle position of 300 stores 30 degrees divided by kDegreesPerRadian.
void StorePosition(const MotionSlider& s, int position, void* record) {
    switch (s.conversion) {
        case C::Whole:
            WriteInt(record, s.offset, position);
            return;
        case C::WholeDouble:
            WriteDouble(record, s.offset, static_cast<double>(position));
            return;
        case C::Tenths:
            WriteDouble(record, s.offset, position * 0.1);
            return;
        case C::Hundredths:
            WriteDouble(record, s.offset, position * 0.01);
            return;
        case C::SlideAngle:
            WriteDouble(record, s.offset, position * 0.1 / kDegreesPerRadian);
            return;
    }
}

// Keeps the stored mode only when the support flags offer it, and otherwise falls back to 0 (no
// move). Body mode 2 without kSupportBodyRollPitch, for example, loads as 0.
int SelectedMode(MotionGroup group, int supportFlags, int mode) {
    for (const ModeItem& item : ModeItems(group, supportFlags)) {
        if (item.mode == mode)
            return mode;
    }
    return 0;
}

template <class T>
void ClampTo(T& v, T lo, T hi) {
    if (v < lo)
        v = lo;
    else if (v > hi)
        v = hi;
}

/// Rates are compared as the original did; NaN fails both tests and stays, so it is taken to
/// the lower end here to keep every clamped rate a number.
void ClampRate(double& v, double hi) {
    if (!(v >= 0.0))
        v = 0.0;
    else if (v > hi)
        v = hi;
}

}  // namespace

// The reference is to the static table and stays valid for the whole program.
const std::array<MotionSlider, kMotionSliderCount>& MotionSliders() {
    return kSliders;
}

// Every list starts with mode 0. Mode numbers are fixed rather than list positions, so the base's
// rear-front slide stays mode 2 even when rear slide is not offered and it is only the second
// item.
std::vector<ModeItem> ModeItems(MotionGroup group, int supportFlags) {
    std::vector<ModeItem> items{{LangId::DLG_MOTIONSET_MODE_NOMOVE, 0}};
    switch (group) {
        case G::Body:
            if (supportFlags & kSupportBodyGravity)
                items.push_back({LangId::DLG_MOTIONSET_MODE_GRAVITY, 1});
            if (supportFlags & kSupportBodyRollPitch)
                items.push_back({LangId::DLG_MOTIONSET_MODE_ROLL_PITCH, 2});
            break;
        case G::Seat:
            if (supportFlags & kSupportSeatRearSlide)
                items.push_back({LangId::DLG_MOTIONSET_MODE_REAR_SLIDE, 1});
            break;
        case G::Base:
            if (supportFlags & kSupportBaseRearSlide)
                items.push_back({LangId::DLG_MOTIONSET_MODE_REAR_SLIDE, 1});
            if (supportFlags & kSupportBaseRearFrontSlide)
                items.push_back({LangId::DLG_MOTIONSET_MODE_REAR_FRONT_SLIDE, 2});
            break;
    }
    return items;
}

// Only the range 0..2 is enforced here; whether a mode is supported is decided by SelectedMode.
void ClampBody(BodySetting& b) {
    if (b.BODY_MODE < 0 || b.BODY_MODE > 2)
        b.BODY_MODE = 0;
    ClampTo(b.BODY_AMSD_SPEED, 1, 250);
    ClampTo(b.BODY_AMSD_ACCEL, 1, 3000);
    ClampTo(b.BODY_AMSD_SLOWDOWN, 1, 3000);
    ClampTo(b.BODY_AVG, 2, 100);
    ClampRate(b.BODY_RATE_FR, 50.0);
    ClampRate(b.BODY_RATE_FL, 50.0);
    ClampRate(b.BODY_RATE_UD, 50.0);
}

void ClampSeat(ChairSetting& s) {
    // Seat modes are limited to 0..1.
    if (s.CHAIR_MODE < 0 || s.CHAIR_MODE > 1)
        s.CHAIR_MODE = 0;
    ClampTo(s.CHAIR_AMSD_SPEED, 1, 250);
    ClampTo(s.CHAIR_AMSD_ACCEL, 1, 3000);
    ClampTo(s.CHAIR_AMSD_SLOWDOWN, 1, 3000);
    ClampTo(s.CHAIR_AMSD2_SPEED, 1, 250);
    ClampTo(s.CHAIR_AMSD2_ACCEL, 1, 3000);
    ClampTo(s.CHAIR_AMSD2_SLOWDOWN, 1, 3000);
    ClampTo(s.CHAIR_AVG, 2, 100);
    ClampRate(s.CHAIR_RATE_FB, 50.0);
    ClampRate(s.CHAIR_RATE_R_F, 50.0);
    ClampRate(s.CHAIR_RATE_R_R, 50.0);
    // The stored limit is 60 although the field is in radians: kept as the records define it.
    ClampRate(s.CHAIR_SLIDE_S, 60.0);
}

// A row with flag 0 is always enabled; otherwise any one matching bit is enough.
bool SliderEnabled(const MotionSlider& slider, int supportFlags) {
    return slider.requiredFlag == 0 || (supportFlags & slider.requiredFlag) != 0;
}

void LoadMotionForm(MotionForm& form, const BodySetting* body, const ChairSetting* seat,
                    const BodyBaseSetting* base, int supportFlags) {
    // With neither a body nor a seat record the form is left untouched, even when a base record is
    // given.
    if (body == nullptr && seat == nullptr)
        return;
    // Clamping works on copies, so the caller's records are never changed while loading.
    std::optional<BodySetting> b;
    std::optional<ChairSetting> c;
    if (body != nullptr) {
        b = *body;
        ClampBody(*b);
        form.bodyMode = SelectedMode(G::Body, supportFlags, b->BODY_MODE);
        form.bodyEffect = b->BODY_EFFECT != 0;
    }
    if (seat != nullptr) {
        c = *seat;
        ClampSeat(*c);
        form.seatMode = SelectedMode(G::Seat, supportFlags, c->CHAIR_MODE);
        form.seatEffect = c->seatEffect != 0;
    }
    // The base record is not clamped; its mode is only checked against the offered items, and its
    // sliders rely on PositionOf's range limit.
    if (base != nullptr)
        form.baseMode = SelectedMode(G::Base, supportFlags, base->BODYBASE_MODE);
    // Rows whose record is missing keep their previous position, while rows a support flag
    // disables are set to 0.
    for (size_t i = 0; i < kMotionSliderCount; ++i) {
        const MotionSlider& s = kSliders[i];
        const void* record = nullptr;
        if (s.group == G::Body && b)
            record = &*b;
        else if (s.group == G::Seat && c)
            record = &*c;
        else if (s.group == G::Base)
            record = base;
        if (record == nullptr)
            continue;
        form.positions[i] = SliderEnabled(s, supportFlags) ? PositionOf(s, record) : 0;
    }
}

// Every row is stored, disabled and hidden ones included, so a disabled Tenths row at position 0
// writes 0.0. Only body and seat are clamped afterwards; base and the three modes are written as
// given.
void ApplyMotionForm(const MotionForm& form, BodySetting& body, ChairSetting& seat,
                     BodyBaseSetting& base) {
    body.BODY_MODE = form.bodyMode;
    body.BODY_EFFECT = form.bodyEffect ? 1 : 0;
    seat.CHAIR_MODE = form.seatMode;
    seat.seatEffect = form.seatEffect ? 1 : 0;
    base.BODYBASE_MODE = form.baseMode;
    for (size_t i = 0; i < kMotionSliderCount; ++i) {
        const MotionSlider& s = kSliders[i];
        void* record = s.group == G::Body   ? static_cast<void*>(&body)
                       : s.group == G::Seat ? static_cast<void*>(&seat)
                                            : static_cast<void*>(&base);
        StorePosition(s, form.positions[i], record);
    }
    ClampBody(body);
    ClampSeat(seat);
}

void SortSoftItems(std::vector<SoftItem>& items) {
    // stable_sort keeps items whose lowercased titles compare equal in their original order.
    std::stable_sort(items.begin(), items.end(), [](const SoftItem& a, const SoftItem& b) {
        return platform::LowerKey(a.title) < platform::LowerKey(b.title);
    });
}

// Returns the index of the first item whose LowerKey form equals the wanted title's, or -1 when
// none matches.
int FindSoftItem(const std::vector<SoftItem>& items, std::u16string_view title) {
    const std::u16string wanted = platform::LowerKey(title);
    for (size_t i = 0; i < items.size(); ++i) {
        if (platform::LowerKey(items[i].title) == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

// Checks the key, the title and the vehicle name in that order and reports only the first that is
// too long. No selection means no message.
std::optional<std::u16string> CheckVehicleTexts(const SoftItem* selected,
                                                std::u16string_view vehicleName) {
    if (selected == nullptr)
        return std::nullopt;
    if (selected->key.size() > kMaxSoftKeyLength)
        return TooLongMessage(u"The soft key", kMaxSoftKeyLength, selected->key.size());
    if (selected->title.size() > kMaxSoftKeyLength)
        return TooLongMessage(u"The soft name", kMaxSoftKeyLength, selected->title.size());
    if (vehicleName.size() > kMaxVehicleNameLength)
        return TooLongMessage(u"The vehicle name", kMaxVehicleNameLength, vehicleName.size());
    return std::nullopt;
}

// With no selection the vehicle is left unchanged. CheckVehicleTexts applies the same length
// limits beforehand.
void ApplyVehicleChoice(const SoftItem* selected, std::u16string_view vehicleName,
                        VehicleInfo& vehicle) {
    if (selected == nullptr)
        return;
    platform::CopyToFixed(vehicle.gameKey, selected->key);
    platform::CopyToFixed(vehicle.gameTitle, selected->title);
    platform::CopyToFixed(vehicle.vehicleName, vehicleName);
}

}  // namespace dialogs
