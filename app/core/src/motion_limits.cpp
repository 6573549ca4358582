#include "core/motion_limits.h"

#include <cmath>
#include <cstring>

namespace core {

namespace {

bool IntIn(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v >= lo && v <= hi;
}

// A double passes when the slider position the dialog derives from it (value x factor, plus
// 0.5 where the dialog rounds, truncated) lies in the slider's range, i.e. when the dialog could
// have produced it.
bool SliderIn(double value, double factor, double lo, double hi, double round = 0.5) {
    if (!std::isfinite(value))
        return false;
    const double pos = std::trunc(value * factor + round);
    return pos >= lo && pos <= hi;
}

bool Speed(std::int32_t v) {
    return IntIn(v, 1, 250);
}
bool Accel(std::int32_t v) {
    return IntIn(v, 1, 3000);
}
bool Rate(double v) {
    return SliderIn(v, 10.0, 0, 500);
}
bool Flag(std::int32_t v) {
    return v == 0 || v == 1;
}

}  // namespace

bool MotionGroupsInDialogRange(const BodySetting& b, const ChairSetting& c,
                               const BodyBaseSetting& s, const BodySetting* cb,
                               const ChairSetting* cc, const BodyBaseSetting* cs) {
// A field passes when it equals the value in use (factory values may lie outside the sliders'
// ranges, and a client that leaves a field alone must not be refused for it) or when it lies
// in the dialog's range.
#define KEEP(cur, rec, f) ((cur) != nullptr && std::memcmp(&(cur)->f, &(rec).f, sizeof(rec).f) == 0)
#define OK_B(f, cond) (KEEP(cb, b, f) || (cond))
#define OK_C(f, cond) (KEEP(cc, c, f) || (cond))
#define OK_S(f, cond) (KEEP(cs, s, f) || (cond))
    const bool body =
        OK_B(BODY_MODE, IntIn(b.BODY_MODE, kBodyModeOff, kBodyModeRollPitch)) &&
        OK_B(BODY_AMSD_SPEED, Speed(b.BODY_AMSD_SPEED)) &&
        OK_B(BODY_AMSD_ACCEL, Accel(b.BODY_AMSD_ACCEL)) &&
        OK_B(BODY_AMSD_SLOWDOWN, Accel(b.BODY_AMSD_SLOWDOWN)) &&
        OK_B(BODY_AVG, IntIn(b.BODY_AVG, 2, 100)) && OK_B(BODY_RATE_FR, Rate(b.BODY_RATE_FR)) &&
        OK_B(BODY_RATE_FL, Rate(b.BODY_RATE_FL)) && OK_B(BODY_RATE_UD, Rate(b.BODY_RATE_UD)) &&
        OK_B(BODY_EFFECT, Flag(b.BODY_EFFECT));
    // Slide start is stored in radians and shown in tenths of a degree.
    const bool chair = OK_C(CHAIR_MODE, IntIn(c.CHAIR_MODE, kChairModeOff, kChairModeOn)) &&
                       OK_C(CHAIR_AMSD_SPEED, Speed(c.CHAIR_AMSD_SPEED)) &&
                       OK_C(CHAIR_AMSD_ACCEL, Accel(c.CHAIR_AMSD_ACCEL)) &&
                       OK_C(CHAIR_AMSD_SLOWDOWN, Accel(c.CHAIR_AMSD_SLOWDOWN)) &&
                       OK_C(CHAIR_AMSD2_SPEED, Speed(c.CHAIR_AMSD2_SPEED)) &&
                       OK_C(CHAIR_AMSD2_ACCEL, Accel(c.CHAIR_AMSD2_ACCEL)) &&
                       OK_C(CHAIR_AMSD2_SLOWDOWN, Accel(c.CHAIR_AMSD2_SLOWDOWN)) &&
                       OK_C(CHAIR_AVG, IntIn(c.CHAIR_AVG, 2, 100)) &&
                       OK_C(CHAIR_RATE_FB, Rate(c.CHAIR_RATE_FB)) &&
                       OK_C(CHAIR_RATE_RL, Rate(c.CHAIR_RATE_RL)) &&
                       OK_C(CHAIR_RATE_R_R, Rate(c.CHAIR_RATE_R_R)) &&
                       OK_C(CHAIR_RATE_R_F, Rate(c.CHAIR_RATE_R_F)) &&
                       OK_C(CHAIR_SLIDE_S, SliderIn(c.CHAIR_SLIDE_S, 10.0 * 57.2958, 0, 600)) &&
                       OK_C(seatEffect, Flag(c.seatEffect));
    const bool base =
        OK_S(BODYBASE_MODE,
             IntIn(s.BODYBASE_MODE, kBodyBaseModeOff, kBodyBaseModeRearFrontSlide)) &&
        OK_S(BODYBASE_F_AMSD_SPEED, Speed(s.BODYBASE_F_AMSD_SPEED)) &&
        OK_S(BODYBASE_F_AMSD_ACCEL, Accel(s.BODYBASE_F_AMSD_ACCEL)) &&
        OK_S(BODYBASE_F_AMSD_SLOWDOWN, Accel(s.BODYBASE_F_AMSD_SLOWDOWN)) &&
        OK_S(BODYBASE_R_AMSD_SPEED, Speed(s.BODYBASE_R_AMSD_SPEED)) &&
        OK_S(BODYBASE_R_AMSD_ACCEL, Accel(s.BODYBASE_R_AMSD_ACCEL)) &&
        OK_S(BODYBASE_R_AMSD_SLOWDOWN, Accel(s.BODYBASE_R_AMSD_SLOWDOWN)) &&
        OK_S(BODYBASE_FRONT_MODOSHI, SliderIn(s.BODYBASE_FRONT_MODOSHI, 1.0, 1, 300, 0.0)) &&
        OK_S(BODYBASE_FRONT_ZERO, SliderIn(s.BODYBASE_FRONT_ZERO, 1.0, 0, 10000, 0.0)) &&
        OK_S(BODYBASE_REAR_MODOSHI, SliderIn(s.BODYBASE_REAR_MODOSHI, 1.0, 1, 300, 0.0)) &&
        OK_S(BODYBASE_REAR_ZERO, SliderIn(s.BODYBASE_REAR_ZERO, 1.0, 0, 10000, 0.0)) &&
        OK_S(BODYBASE_OVER_F, SliderIn(s.BODYBASE_OVER_F, 100.0, 1, 1000)) &&
        OK_S(BODYBASE_OVER_R, SliderIn(s.BODYBASE_OVER_R, 100.0, 1, 1000)) &&
        OK_S(BODYBASE_MULTI_4, SliderIn(s.BODYBASE_MULTI_4, 100.0, 1, 10000)) &&
        OK_S(BODYBASE_MULTI_5, SliderIn(s.BODYBASE_MULTI_5, 100.0, 1, 10000)) &&
        OK_S(BODYBASE_MULTI_7, SliderIn(s.BODYBASE_MULTI_7, 100.0, 1, 10000)) &&
        OK_S(BODYBASE_MULTI_8, SliderIn(s.BODYBASE_MULTI_8, 100.0, 1, 10000)) &&
        OK_S(BODYBASE_MULTI_9, SliderIn(s.BODYBASE_MULTI_9, 100.0, 1, 10000));
#undef OK_S
#undef OK_C
#undef OK_B
#undef KEEP
    return body && chair && base;
}

}  // namespace core
