#include "core/motion_limits.h"

#include <cmath>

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
                               const BodyBaseSetting& s) {
    const bool body =
        IntIn(b.BODY_MODE, kBodyModeOff, kBodyModeRollPitch) && Speed(b.BODY_AMSD_SPEED) &&
        Accel(b.BODY_AMSD_ACCEL) && Accel(b.BODY_AMSD_SLOWDOWN) && IntIn(b.BODY_AVG, 2, 100) &&
        Rate(b.BODY_RATE_FR) && Rate(b.BODY_RATE_FL) && Rate(b.BODY_RATE_UD) && Flag(b.BODY_EFFECT);
    // Slide start is stored in radians and shown in tenths of a degree.
    const bool chair = IntIn(c.CHAIR_MODE, kChairModeOff, kChairModeOn) &&
                       Speed(c.CHAIR_AMSD_SPEED) && Accel(c.CHAIR_AMSD_ACCEL) &&
                       Accel(c.CHAIR_AMSD_SLOWDOWN) && Speed(c.CHAIR_AMSD2_SPEED) &&
                       Accel(c.CHAIR_AMSD2_ACCEL) && Accel(c.CHAIR_AMSD2_SLOWDOWN) &&
                       IntIn(c.CHAIR_AVG, 2, 100) && Rate(c.CHAIR_RATE_FB) &&
                       Rate(c.CHAIR_RATE_RL) && Rate(c.CHAIR_RATE_R_R) && Rate(c.CHAIR_RATE_R_F) &&
                       SliderIn(c.CHAIR_SLIDE_S, 10.0 * 57.2958, 0, 600) && Flag(c.seatEffect);
    const bool base = IntIn(s.BODYBASE_MODE, kBodyBaseModeOff, kBodyBaseModeRearFrontSlide) &&
                      Speed(s.BODYBASE_F_AMSD_SPEED) && Accel(s.BODYBASE_F_AMSD_ACCEL) &&
                      Accel(s.BODYBASE_F_AMSD_SLOWDOWN) && Speed(s.BODYBASE_R_AMSD_SPEED) &&
                      Accel(s.BODYBASE_R_AMSD_ACCEL) && Accel(s.BODYBASE_R_AMSD_SLOWDOWN) &&
                      SliderIn(s.BODYBASE_FRONT_MODOSHI, 1.0, 1, 300, 0.0) &&
                      SliderIn(s.BODYBASE_FRONT_ZERO, 1.0, 0, 10000, 0.0) &&
                      SliderIn(s.BODYBASE_REAR_MODOSHI, 1.0, 1, 300, 0.0) &&
                      SliderIn(s.BODYBASE_REAR_ZERO, 1.0, 0, 10000, 0.0) &&
                      SliderIn(s.BODYBASE_OVER_F, 100.0, 1, 1000) &&
                      SliderIn(s.BODYBASE_OVER_R, 100.0, 1, 1000) &&
                      SliderIn(s.BODYBASE_MULTI_4, 100.0, 1, 10000) &&
                      SliderIn(s.BODYBASE_MULTI_5, 100.0, 1, 10000) &&
                      SliderIn(s.BODYBASE_MULTI_7, 100.0, 1, 10000) &&
                      SliderIn(s.BODYBASE_MULTI_8, 100.0, 1, 10000) &&
                      SliderIn(s.BODYBASE_MULTI_9, 100.0, 1, 10000);
    return body && chair && base;
}

}  // namespace core
