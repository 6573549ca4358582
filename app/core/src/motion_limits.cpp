/*
 * Checks motion settings requested for the body, chair and body base against the ranges their
 * dialog sliders allow. A table holds, for each checked field, its group, byte offset, type and
 * bounds, plus the factor and rounding that map a stored double to a slider position. Fields are
 * read as raw bytes at those offsets. Callers get the first failing row, a yes/no answer, a row
 * looked up by group and offset, or a printable range.
 */
#include "core/motion_limits.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace core {

namespace {

// One row per checked field. Integers pass when lo <= v <= hi. Doubles pass when the slider
// position the dialog derives from them (value x factor, plus `round` where the dialog rounds,
// truncated) lies in lo..hi, i.e. when the dialog could have produced them.
constexpr double kRound = 0.5;
// Turns radians into degrees; with the factor 10, a CHAIR_SLIDE_S of 0.5236 rad gives 300.0 + 0.5,
// truncated to 300, that is 30.0 degrees.
constexpr double kDegPerRad = 57.2958;

// Each row stringifies the field name and records its group, its offsetof offset and whether it is
// a double; integer rows use factor 1 and no rounding.
#define I_B(f, lo, hi) \
    { #f, kMotionGroupBody, offsetof(BodySetting, f), false, lo, hi, 1.0, 0.0 }
#define D_B(f, lo, hi, k, r) \
    { #f, kMotionGroupBody, offsetof(BodySetting, f), true, lo, hi, k, r }
#define I_C(f, lo, hi) \
    { #f, kMotionGroupChair, offsetof(ChairSetting, f), false, lo, hi, 1.0, 0.0 }
#define D_C(f, lo, hi, k, r) \
    { #f, kMotionGroupChair, offsetof(ChairSetting, f), true, lo, hi, k, r }
#define I_S(f, lo, hi) \
    { #f, kMotionGroupBodyBase, offsetof(BodyBaseSetting, f), false, lo, hi, 1.0, 0.0 }
#define D_S(f, lo, hi, k, r) \
    { #f, kMotionGroupBodyBase, offsetof(BodyBaseSetting, f), true, lo, hi, k, r }

// Modes, speeds 1..250, accelerations 1..3000, averaging 2..100, rates 0..50.0 (tenths), slide
// start 0..60.0 degrees (stored in radians, shown in tenths of a degree), base values, effect
// flags 0/1.
const MotionFieldLimit kLimits[] = {
    I_B(BODY_MODE, kBodyModeOff, kBodyModeRollPitch),
    I_B(BODY_AMSD_SPEED, 1, 250),
    I_B(BODY_AMSD_ACCEL, 1, 3000),
    I_B(BODY_AMSD_SLOWDOWN, 1, 3000),
    I_B(BODY_AVG, 2, 100),
    D_B(BODY_RATE_FR, 0, 500, 10.0, kRound),
    D_B(BODY_RATE_FL, 0, 500, 10.0, kRound),
    D_B(BODY_RATE_UD, 0, 500, 10.0, kRound),
    I_B(BODY_EFFECT, 0, 1),
    I_C(CHAIR_MODE, kChairModeOff, kChairModeOn),
    I_C(CHAIR_AMSD_SPEED, 1, 250),
    I_C(CHAIR_AMSD_ACCEL, 1, 3000),
    I_C(CHAIR_AMSD_SLOWDOWN, 1, 3000),
    I_C(CHAIR_AMSD2_SPEED, 1, 250),
    I_C(CHAIR_AMSD2_ACCEL, 1, 3000),
    I_C(CHAIR_AMSD2_SLOWDOWN, 1, 3000),
    I_C(CHAIR_AVG, 2, 100),
    D_C(CHAIR_RATE_FB, 0, 500, 10.0, kRound),
    D_C(CHAIR_RATE_RL, 0, 500, 10.0, kRound),
    D_C(CHAIR_RATE_R_R, 0, 500, 10.0, kRound),
    D_C(CHAIR_RATE_R_F, 0, 500, 10.0, kRound),
    D_C(CHAIR_SLIDE_S, 0, 600, 10.0 * kDegPerRad, kRound),
    I_C(seatEffect, 0, 1),
    I_S(BODYBASE_MODE, kBodyBaseModeOff, kBodyBaseModeRearFrontSlide),
    I_S(BODYBASE_F_AMSD_SPEED, 1, 250),
    I_S(BODYBASE_F_AMSD_ACCEL, 1, 3000),
    I_S(BODYBASE_F_AMSD_SLOWDOWN, 1, 3000),
    I_S(BODYBASE_R_AMSD_SPEED, 1, 250),
    I_S(BODYBASE_R_AMSD_ACCEL, 1, 3000),
    I_S(BODYBASE_R_AMSD_SLOWDOWN, 1, 3000),
    D_S(BODYBASE_FRONT_MODOSHI, 1, 300, 1.0, 0.0),
    D_S(BODYBASE_FRONT_ZERO, 0, 10000, 1.0, 0.0),
    D_S(BODYBASE_REAR_MODOSHI, 1, 300, 1.0, 0.0),
    D_S(BODYBASE_REAR_ZERO, 0, 10000, 1.0, 0.0),
    D_S(BODYBASE_OVER_F, 1, 1000, 100.0, kRound),
    D_S(BODYBASE_OVER_R, 1, 1000, 100.0, kRound),
    D_S(BODYBASE_MULTI_4, 1, 10000, 100.0, kRound),
    D_S(BODYBASE_MULTI_5, 1, 10000, 100.0, kRound),
    D_S(BODYBASE_MULTI_7, 1, 10000, 100.0, kRound),
    D_S(BODYBASE_MULTI_8, 1, 10000, 100.0, kRound),
    D_S(BODYBASE_MULTI_9, 1, 10000, 100.0, kRound),
};

#undef I_B
#undef D_B
#undef I_C
#undef D_C
#undef I_S
#undef D_S

bool InRange(const MotionFieldLimit& l, const unsigned char* at) {
    if (!l.isDouble) {
        std::int32_t v = 0;
        // Copied out of the byte buffer rather than cast, so the read does not depend on the
        // pointer's alignment or type.
        std::memcpy(&v, at, sizeof v);
        return v >= l.lo && v <= l.hi;
    }
    double v = 0.0;
    std::memcpy(&v, at, sizeof v);
    // NaN and infinities fail here, before any scaling.
    if (!std::isfinite(v))
        return false;
    // trunc goes toward zero: a BODY_RATE_FR of 2.349 gives trunc(23.99) = 23, and -0.06 gives
    // trunc(-0.1) = 0, which passes; rows without rounding, such as BODYBASE_FRONT_ZERO, turn 12.9
    // into 12.
    const double pos = std::trunc(v * l.factor + l.round);
    return pos >= l.lo && pos <= l.hi;
}

std::size_t FieldSize(const MotionFieldLimit& l) {
    // Also the width compared against the value in use.
    return l.isDouble ? sizeof(double) : sizeof(std::int32_t);
}

}  // namespace

const MotionFieldLimit* FirstMotionFieldOutOfRange(const BodySetting& b, const ChairSetting& c,
                                                   const BodyBaseSetting& s, const BodySetting* cb,
                                                   const ChairSetting* cc,
                                                   const BodyBaseSetting* cs) {
    // Indexed by l.group, so the group constants must be 0, 1 and 2 in body, chair, base order.
    const unsigned char* request[] = {reinterpret_cast<const unsigned char*>(&b),
                                      reinterpret_cast<const unsigned char*>(&c),
                                      reinterpret_cast<const unsigned char*>(&s)};
    const unsigned char* inUse[] = {reinterpret_cast<const unsigned char*>(cb),
                                    reinterpret_cast<const unsigned char*>(cc),
                                    reinterpret_cast<const unsigned char*>(cs)};
    for (const MotionFieldLimit& l : kLimits) {
        const unsigned char* at = request[l.group] + l.offset;
        // A field equal to the value in use passes: factory values may lie outside the
        // sliders' ranges, and a client that leaves a field alone must not be refused for it.
        const unsigned char* cur = inUse[l.group];
        // A null in-use pointer means every field of that group is checked. The comparison is
        // bytewise, so 0.0 and -0.0 differ, while a NaN identical to the one in use matches and
        // passes.
        if (cur != nullptr && std::memcmp(cur + l.offset, at, FieldSize(l)) == 0)
            continue;
        // Rows are checked in table order; the first failing row is returned and later ones are
        // not looked at.
        if (!InRange(l, at))
            return &l;
    }
    return nullptr;
}

// True only when no row fails, with the same exemption for values in use.
bool MotionGroupsInDialogRange(const BodySetting& body, const ChairSetting& chair,
                               const BodyBaseSetting& base, const BodySetting* bodyInUse,
                               const ChairSetting* chairInUse, const BodyBaseSetting* baseInUse) {
    return FirstMotionFieldOutOfRange(body, chair, base, bodyInUse, chairInUse, baseInUse) ==
           nullptr;
}

// Linear search; nullptr for a field the table does not check, or for an offset that is not the
// start of a row's field.
const MotionFieldLimit* FindMotionFieldLimit(int group, std::size_t offset) {
    for (const MotionFieldLimit& l : kLimits) {
        if (l.group == group && l.offset == offset)
            return &l;
    }
    return nullptr;
}

std::string DescribeRange(const MotionFieldLimit& l) {
    char text[64];
    if (l.isDouble) {
        // The bounds are divided back by the factor, with the rounding left out, so the text is in
        // stored units: CHAIR_SLIDE_S prints 0..1.0472 and the rates 0..50.
        std::snprintf(text, sizeof text, "%g..%g", l.lo / l.factor, l.hi / l.factor);
    } else {
        std::snprintf(text, sizeof text, "%d..%d", static_cast<int>(l.lo), static_cast<int>(l.hi));
    }
    return text;
}

}  // namespace core
