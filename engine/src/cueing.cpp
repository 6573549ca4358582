/*
 * Turns each motion sample into actuator position commands. Step pushes the sample into four
 * moving-average rings and derives slip and wheel-lock effects. It then runs the body, seat and
 * base stages in that order, each mapping its inputs to per-slot offsets from centre that SendSlot
 * turns into targets. Limited holds every target within a per-step slew allowance, and ramps an
 * axis in from its last sent position after a stall or after a command from another path. Every
 * stage fails until SetActuatorSetting has accepted a setting with a known type.
 */
#include "cueing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ormcs/angles.h"
#include "platform/clock.h"

namespace engine {
namespace {

// Body slots per actuator type, in the order of the body stage's offsets. Types 1, 2 and 4 use
// four slots and type 3 uses six; rows 0 and 5 are empty.
constexpr int kTypeBodySlots[6][6] = {
    {}, {1, 2, 3, 4}, {7, 8, 9, 10}, {15, 16, 17, 18, 19, 20}, {22, 23, 24, 25}, {}};

// Slots of each type that the stages drive (used to clear the rest of an accepted setting).
bool TypeDrivesSlot(int type, int slot) {
    // Types outside the step-slot table drive no slot.
    if (type < kActuatorTypeFirst || type > kActuatorTypeLast) {
        return false;
    }
    const ActuatorTypeSlots& list = kStepSlots[type];
    for (int i = 0; i < list.count; ++i) {
        if (list.slotIndex[i] == slot) {
            return true;
        }
    }
    return false;
}

// Slots flagged for a locked wheel: front left, front right, rear left, rear right.
constexpr int kLockSlots[4][6] = {
    {1, 5, 7, 11, 15, 31},
    {2, 6, 8, 12, 16, 32},
    {3, 5, 9, 11, 17, 31},
    {4, 6, 10, 12, 18, 32},
};

ActuatorMove Move(std::int32_t speed, std::int32_t accel, std::int32_t decel) {
    return ActuatorMove{speed, accel, decel};
}

// Offset of a slot that honours INF_REVERSE.
std::int64_t Reversed(const ActuatorSlot& s, std::int64_t off) {
    return s.INF_REVERSE != 0 ? -off : off;
}

// Limits an offset to what the slot can travel on either side of its centre, keeping its sign.
std::int64_t ClampToCentre(const ActuatorSlot& s, std::int64_t off) {
    const std::int64_t centre = s.INF_CENTER;
    // m is the shorter travel from centre to either end. With centre 300 and stroke 1000, m = 300,
    // so -450 becomes -300 and 450 becomes 300.
    const std::int64_t m = std::min(centre, static_cast<std::int64_t>(s.INF_STROKE) - centre);
    if ((off < 0 ? -off : off) > m) {
        return off < 0 ? -m : m;
    }
    return off;
}

}  // namespace

// Saturating conversion. NaN gives 0, values beyond the int32 range give its nearest limit, and
// others truncate toward zero (2.9 gives 2, -2.9 gives -2).
std::int32_t TruncToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

MotionCueing::MotionCueing() {
    // Only this ring's fullness gates Step, so its size is fixed here; the other rings are sized
    // in SetState.
    fiftyRing_.Init(50);
}

void MotionCueing::InitActuatorSetting() {
    actuator_ = ActuatorSetting{};
    actuatorPresent_ = false;
}

// The caller's record is corrected in place before it is copied.
int MotionCueing::SetActuatorSetting(ActuatorSetting* s) {
    if (s == nullptr) {
        return kCueRefused;
    }
    for (auto& slot : s->slot) {
        // Axis number 0 marks a slot that SendSlot and SendDefaultPositions skip; a centre beyond
        // the stroke is reset to 0.
        if (slot.INF_AXISNO < 0 || slot.INF_AXISNO > kActuatorAxisMax) {
            slot.INF_AXISNO = 0;
        }
        if (slot.INF_STROKE < slot.INF_CENTER) {
            slot.INF_CENTER = 0;
        }
    }
    actuator_ = *s;
    actuatorPresent_ = true;
    // A new layout may map other slots to the axes: every slot ramps out of where the link
    // last sent its axis.
    stepTimed_ = false;
    const int type = actuator_.OM;
    // An unknown type discards the whole setting yet still reports success, so every stage then
    // fails.
    if (type < kActuatorTypeFirst || type > kActuatorTypeLast) {
        InitActuatorSetting();
        return kCueOk;
    }
    for (int j = 0; j < kActuatorSlotCount; ++j) {
        // Slots 0 and 28 are kept for every type; each other slot the type does not drive is
        // zeroed, and its axis number 0 keeps it from being sent.
        if (j != 0 && j != 28 && !TypeDrivesSlot(type, j)) {
            actuator_.slot[j] = ActuatorSlot{};
        }
    }
    return kCueOk;
}

int MotionCueing::SetState(const BodySetting* body, const ChairSetting* chair,
                           const BodyBaseSetting* base, const ShiftShockSetting* shift) {
    // A missing body, chair or base record clears all four settings, shift shock included.
    if (body == nullptr || chair == nullptr || base == nullptr) {
        body_ = BodySetting{};
        chair_ = ChairSetting{};
        base_ = BodyBaseSetting{};
        shift_ = ShiftShockSetting{};
        return kCueRefused;
    }
    // The rings are rebuilt only when an averaging window changes, so new rates or modes keep the
    // collected samples. The five-sample ring restarts along with them.
    const bool windowsChanged =
        body->BODY_AVG != body_.BODY_AVG || chair->CHAIR_AVG != chair_.CHAIR_AVG;
    body_ = *body;
    chair_ = *chair;
    base_ = *base;
    // Shift-shock settings are optional; a null pointer resets them to the default record.
    shift_ = shift != nullptr ? *shift : ShiftShockSetting{};
    if (windowsChanged) {
        bodyRing_.Init(body_.BODY_AVG);
        fiveRing_.Init(5);
        seatRing_.Init(chair_.CHAIR_AVG);
    }
    return kCueOk;
}

int MotionCueing::Step(const MotionBlock* motion, const VehicleStatus* status,
                       const BoardInfo* board, int flags, double* slipOut,
                       ActuatorCommandSink& sink) {
    MotionBlock bodyAvg{};
    MotionBlock a5{};
    MotionBlock seatAvg{};
    MotionBlock p5{};
    // The zeroed effect record starts with no slip, no slide and no lock flags.
    EffectRecord effect{};
    // A refused call pushes nothing into the rings.
    if (motion == nullptr || board == nullptr) {
        return kCueRefused;
    }
    bool p5Available = false;
    // p5 is the five-sample mean before this sample is pushed. Compared with a5 after the push, it
    // gives one step's change in yaw.
    if (fiveRing_.full() && fiveRing_.Average(p5) == 0) {
        p5Available = true;
    }

    // The || chain stops at the first failing push, so the rings after it miss this sample.
    bool failed = bodyRing_.Push(*motion) != 0 || fiveRing_.Push(*motion) != 0 ||
                  seatRing_.Push(*motion) != 0 || fiftyRing_.Push(*motion) != 0;
    // The fifty-sample ring only gates the start; its mean is never used, so being full is
    // all that is checked of it.
    failed = failed || bodyRing_.Average(bodyAvg) != 0 || fiveRing_.Average(a5) != 0 ||
             seatRing_.Average(seatAvg) != 0 || !fiftyRing_.full();

    // Slip needs a valid previous window and non-zero velocity in it; otherwise slide and slip
    // stay at zero.
    if (!failed && p5Available &&
        (p5.localVelX != 0.0 || p5.localVelY != 0.0 || p5.localVelZ != 0.0)) {
        ComputeSlip(a5, p5, slipOut, effect);
    }
    // Lock flags use only the raw sample, so they do not depend on the averages.
    ComputeLockFlags(*motion, effect);

    if (!failed && monitor_ != nullptr && monitor_->IsOpen()) {
        monitor_->Post(bodyAvg, status, effect);
    }
    // The seat and base stages read these copies of the slip results.
    effect.slideAmountCopy = effect.slideAmount;
    effect.slipAngleCopy = effect.slipAngle;
    // A failed step returns before the timing below, so lastStepMs_ is left unchanged. A long run
    // of failures therefore makes the next good step count as a stall.
    if (failed) {
        return kCueRefused;
    }

    // The allowances of this step: the slew limit and the ramp rate times the time since the
    // previous step. A first step, or one after a stall, starts every slot's ramp.
    const std::uint64_t now = platform::NowMs();
    // Example: steps 20 ms apart give a gap of 20, and a slew limit of 5000 counts/s then allows
    // 5000 × 20 / 1000 = 100 counts this step.
    stalled_ = !stepTimed_ || now - lastStepMs_ > kSlewLongestGapMs;
    const std::uint64_t gap =
        stalled_ ? kStepAfterStallMs
                 : std::clamp<std::uint64_t>(now - lastStepMs_, 1, kSlewLongestGapMs);
    lastStepMs_ = now;
    stepTimed_ = true;
    // Both allowances are at least 1 count, so even a tiny limit or gap lets an axis move.
    slewAllowance_ = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(slewLimit_) * static_cast<std::int64_t>(gap) / 1000);
    rampAllowance_ = std::max<std::int64_t>(
        1, std::int64_t{kRampInCountsPerSecond} *
               static_cast<std::int64_t>(std::min(gap, kRampLongestGapMs)) / 1000);

    // Without a vehicle status the gear is taken as unchanged: a running shift-shock timer
    // runs out normally and no new shock starts from a missing record.
    const int prevGear = prevStatus_.gear;
    const int curGear = status != nullptr ? status->gear : prevGear;

    if (BodyStage(bodyAvg, curGear, prevGear, effect, *board, flags, sink) != 0) {
        return kCueStageFailed;
    }
    // The seat takes the five-sample mean, except gX, which comes from the seat's own window.
    MotionBlock seatInput = a5;
    seatInput.gX = seatAvg.gX;
    if (SeatStage(seatInput, curGear, prevGear, effect, *board, flags, sink) != 0) {
        return kCueStageFailed;
    }
    if (BaseStage(*motion, effect, *board, flags, sink) != 0) {
        return kCueStageFailed;
    }

    // Previous-step values are kept only after all three stages succeed. The seat stage reads
    // prevSeatInput_.gZ on the next step.
    prevBodyAvg_ = bodyAvg;
    prevSeatInput_ = seatInput;
    prevEffect_ = effect;
    if (status != nullptr) {
        prevStatus_ = *status;
    }
    return kCueOk;
}

void MotionCueing::ComputeSlip(const MotionBlock& a5, const MotionBlock& p5, double* slipOut,
                               EffectRecord& effect) const {
    const double v = std::sqrt(a5.localVelZ * a5.localVelZ + a5.localVelX * a5.localVelX);
    // Slip is the angle of the negated horizontal velocity, so motion along negative Z with no X
    // component gives 0.
    const double slip = std::atan2(-a5.localVelX, -a5.localVelZ);
    // This is the wrapped yaw change from the previous five-sample mean to the current one.
    const double dyaw = ormcs::WrapAngle(ormcs::ShortestAngleDiff(-p5.yaw, -a5.yaw));
    if (slipOut != nullptr) {
        *slipOut = slip;
    }
    const double start = chair_.CHAIR_SLIDE_S;
    double slide = 0.0;
    // Slide is the slip beyond the dead band CHAIR_SLIDE_S: a start of 0.1 and a slip of -0.3 give
    // -0.2, and a slip inside the band gives 0.
    if (std::fabs(slip) > std::fabs(start)) {
        slide = slip > 0.0 ? slip - start : slip + start;
    }
    effect.slipAngle = slip;
    // Yaw turning the same way as the slip means the driver is counter-steering out of it.
    if ((slip < 0.0 && dyaw < 0.0) || (slip > 0.0 && dyaw > 0.0)) {
        slide = 0.0;
        effect.slipAngle = -slip;
        if (slipOut != nullptr) {
            *slipOut = 0.0;
        }
    }
    // At 5 or less, or with positive local Z velocity, slide and slip are zeroed in the effect;
    // slipOut keeps what was written above.
    if (v <= 5.0 || a5.localVelZ > 0.0) {
        slide = 0.0;
        effect.slipAngle = 0.0;
    }
    effect.slideAmount = slide;
}

void MotionCueing::ComputeLockFlags(const MotionBlock& raw, EffectRecord& effect) {
    // All four wheel rates at exactly -1 means no wheel data, so no flag is set.
    if (raw.wheelRotFL == -1.0 && raw.wheelRotFR == -1.0 && raw.wheelRotRL == -1.0 &&
        raw.wheelRotRR == -1.0) {
        return;
    }
    // Wheel rates are scaled by 0.32 and 3.6 so they compare with the vehicle speed, which gets
    // the same 3.6 factor.
    const double wheel[4] = {
        std::fabs(raw.wheelRotFL * 0.32 * 3.6),
        std::fabs(raw.wheelRotFR * 0.32 * 3.6),
        std::fabs(raw.wheelRotRL * 0.32 * 3.6),
        std::fabs(raw.wheelRotRR * 0.32 * 3.6),
    };
    const double v = std::fabs(raw.localVelZ * 3.6);
    const double half = v * 0.5;
    const double front = (wheel[0] + wheel[1]) * 0.5;
    const double rear = (wheel[2] + wheel[3]) * 0.5;
    int dir = 0;
    // Below 160, with gZ negative, axles differing by more than 20 flag a whole axle: front 80 and
    // rear 50 give dir 1 and flag both front wheels.
    if (v < 160.0 && std::fabs(front - rear) > 20.0 && raw.gZ < 0.0) {
        dir = front > rear ? 1 : 2;
    }
    for (int w = 0; w < 4; ++w) {
        const int axleDir = w < 2 ? 1 : 2;
        // A wheel is also flagged when it turns at under half the vehicle speed above 20: at v =
        // 100, a wheel below 50 is flagged.
        if ((half > wheel[w] && v > 20.0) || dir == axleDir) {
            for (int slot : kLockSlots[w]) {
                effect.lockVibration[slot] = 1;
            }
        }
    }
}

double MotionCueing::ShiftRate(int gear) const {
    // Gears above kShiftShockGears share the last entry. The gear must be at least 1 here, which
    // the stages ensure by checking gearLeft >= 1.
    return shift_.SHIFTSHOCK_RATE[(gear >= kShiftShockGears ? kShiftShockGears : gear) - 1];
}

std::int64_t MotionCueing::ShiftDuration(int gear) const {
    // Gear 0 or below has no shock, so its duration is 0.
    if (gear <= 0) {
        return 0;
    }
    return shift_.SHIFTSHOCK_TIMER[(gear >= kShiftShockGears ? kShiftShockGears : gear) - 1];
}

int MotionCueing::BodyStage(const MotionBlock& avg, int curGear, int prevGear,
                            const EffectRecord& effect, const BoardInfo& board, int flags,
                            ActuatorCommandSink& sink) {
    if (!actuatorPresent_) {
        return -1;
    }
    const int type = actuator_.OM;
    std::int64_t tf = 0;
    std::int64_t tr = 0;
    std::int64_t p = 0;
    // In gravity mode, gX drives the roll term on both axles and gZ drives the pitch, each scaled
    // by 10 and by its rate.
    if (body_.BODY_MODE == kBodyModeGravity) {
        tf = tr = TruncToInt(body_.BODY_RATE_FL * avg.gX * 10.0);
        p = TruncToInt(body_.BODY_RATE_FR * avg.gZ * 10.0 * -1.0);
        // delta is this step's change in the raw pitch, taken before any shift-shock substitution
        // replaces p.
        const std::int64_t delta = p - shock_.bodyPrevRaw;
        shock_.bodyPrevRaw = p;
        if (shift_.SHIFTSHOCK_VALID != 0) {
            // Leaving a gear starts the accumulator from the current pitch; entering one starts
            // the timer with the duration of the gear last left. For example, 2→0→3 records gear 2
            // on leaving it, then times the shock at gear 3 with gear 2's duration.
            if (curGear != prevGear) {
                if (prevGear != 0) {
                    shock_.gearLeft = prevGear;
                    shock_.bodyAcc = p;
                }
                if (curGear != 0) {
                    shock_.bodyStart = platform::NowMs();
                    shock_.bodyDuration = ShiftDuration(shock_.gearLeft);
                }
            }
            const auto elapsed = static_cast<std::int64_t>(platform::NowMs() - shock_.bodyStart);
            // In neutral (gear 0) the shock has no time limit; in gear it lasts until its duration
            // runs out.
            const bool applies = !(curGear != 0 && elapsed >= shock_.bodyDuration);
            if (applies && shock_.gearLeft >= 1) {
                // During a shock, the pitch follows an accumulator fed with each step's raw change
                // times the left gear's rate.
                shock_.bodyAcc +=
                    TruncToInt(static_cast<double>(delta) * ShiftRate(shock_.gearLeft));
                p = shock_.bodyAcc;
            }
        }
    } else if (body_.BODY_MODE == kBodyModeRollPitch && type >= 1 && type <= 4) {
        const ActuatorGeometry& g = actuator_.geometry[type];
        const double tanRoll = std::tan(avg.roll);
        // Roll-pitch mode turns angles into heights: half the tread times tan(roll) times the
        // rate, with 100 × 0.1 giving a net factor of 10.
        tf = TruncToInt(g.OMD_FTREAD * tanRoll * 0.5 * body_.BODY_RATE_FL * 100.0 * 0.1);
        tr = TruncToInt(g.OMD_RTREAD * tanRoll * 0.5 * body_.BODY_RATE_FL * 100.0 * 0.1);
        p = TruncToInt(std::tan(avg.pitch) * g.OMD_WBASE * 0.5 * body_.BODY_RATE_FR * 100.0 * 0.1);
    }
    std::int64_t hfl = 0;
    std::int64_t hfr = 0;
    std::int64_t hrl = 0;
    std::int64_t hrr = 0;
    // Heave is subtracted at each corner in every mode except off.
    if (body_.BODY_MODE != kBodyModeOff) {
        hfl = TruncToInt(avg.heaveFL * body_.BODY_RATE_UD * 1000.0);
        hfr = TruncToInt(avg.heaveFR * body_.BODY_RATE_UD * 1000.0);
        hrl = TruncToInt(avg.heaveRL * body_.BODY_RATE_UD * 1000.0);
        hrr = TruncToInt(avg.heaveRR * body_.BODY_RATE_UD * 1000.0);
    }
    if (type < 1 || type > 4) {
        return 0;  // type 5 has no body slots
    }
    // Roll has opposite signs on the left and right corners, and pitch has opposite signs front
    // and rear. The fifth and sixth offsets, used only by type 3, carry pitch and heave without
    // roll.
    const std::int64_t offsets[6] = {tf + p - hfl,  -tf + p - hfr, tr - p - hrl,
                                     -tr - p - hrr, p - hfl,       -p - hrl};
    const int count = type == 3 ? 6 : 4;
    const ActuatorMove move =
        Move(body_.BODY_AMSD_SPEED, body_.BODY_AMSD_ACCEL, body_.BODY_AMSD_SLOWDOWN);
    for (int i = 0; i < count; ++i) {
        const int slot = kTypeBodySlots[type][i];
        // Vibration needs both a lock flag on this slot and the body effect switch.
        const bool vib = effect.lockVibration[slot] != 0 && body_.BODY_EFFECT != 0;
        if (SendSlot(slot, offsets[i], move, vib, board, flags, sink) != 0) {
            return -1;
        }
    }
    return 0;
}

int MotionCueing::SeatStage(const MotionBlock& in, int curGear, int prevGear,
                            const EffectRecord& effect, const BoardInfo& board, int flags,
                            ActuatorCommandSink& sink) {
    if (!actuatorPresent_) {
        return -1;
    }
    std::int64_t rs = 0;
    std::int64_t fs = 0;
    std::int64_t ps = 0;
    std::int64_t ls = 0;
    if (chair_.CHAIR_MODE == kChairModeOn) {
        // rs and fs follow the copied slide and slip results, ps follows gZ and ls follows gX,
        // each with its own chair rate.
        rs = TruncToInt(chair_.CHAIR_RATE_R_R * effect.slideAmountCopy * 4000.0);
        fs = TruncToInt(chair_.CHAIR_RATE_R_F * effect.slipAngleCopy * 4000.0);
        ps = TruncToInt(chair_.CHAIR_RATE_FB * in.gZ * 20.0);
        // ps is halved when the previous step's seat gZ was negative: 100 becomes 50, and -7
        // becomes -3.
        if (prevSeatInput_.gZ < 0.0) {
            ps /= 2;
        }
        if (shift_.SHIFTSHOCK_VALID != 0) {
            const std::int64_t delta = ps - shock_.seatPrevRaw;
            shock_.seatPrevRaw = ps;
            // The seat never sets gearLeft; it uses the value last set by the body stage's gravity
            // mode, which runs earlier in the same step.
            if (curGear != prevGear) {
                if (prevGear != 0) {
                    shock_.seatAcc = ps;
                }
                if (curGear != 0) {
                    shock_.seatStart = platform::NowMs();
                    shock_.seatDuration = ShiftDuration(shock_.gearLeft);
                }
            }
            const auto elapsed = static_cast<std::int64_t>(platform::NowMs() - shock_.seatStart);
            if ((curGear == 0 || elapsed < shock_.seatDuration) && shock_.gearLeft >= 1) {
                shock_.seatAcc +=
                    TruncToInt(static_cast<double>(delta) * ShiftRate(shock_.gearLeft));
                ps = shock_.seatAcc;
            }
        }
        ls = TruncToInt(chair_.CHAIR_RATE_RL * in.gX * 20.0);
    }

    const auto rev = [this](int slot, std::int64_t off) {
        return Reversed(actuator_.slot[slot], off);
    };
    const auto clamp = [this](int slot, std::int64_t off) {
        return ClampToCentre(actuator_.slot[slot], off);
    };
    const ActuatorMove move1 =
        Move(chair_.CHAIR_AMSD_SPEED, chair_.CHAIR_AMSD_ACCEL, chair_.CHAIR_AMSD_SLOWDOWN);
    const ActuatorMove move2 =
        Move(chair_.CHAIR_AMSD2_SPEED, chair_.CHAIR_AMSD2_ACCEL, chair_.CHAIR_AMSD2_SLOWDOWN);
    const bool seatEffect = chair_.seatEffect != 0;
    const auto send = [&](int slot, std::int64_t off, const ActuatorMove& move) {
        const bool vib = effect.lockVibration[slot] != 0 && seatEffect;
        return SendSlot(slot, off, move, vib, board, flags, sink);
    };

    // Each type sends its own seat slots. Types 2 and 4 honour INF_REVERSE, and the move2 slots
    // are also held within their travel around centre.
    switch (actuator_.OM) {
        case 1:
            if (send(5, -rs + ps, move1) != 0 || send(6, rs + ps, move1) != 0) {
                return -1;
            }
            break;
        case 2:
            if (send(11, rev(11, ls + ps), move1) != 0 || send(12, rev(12, -ls + ps), move1) != 0 ||
                send(13, clamp(13, rev(13, -rs)), move2) != 0 ||
                send(14, clamp(14, rev(14, -fs)), move2) != 0) {
                return -1;
            }
            break;
        case 3:
            if (send(21, clamp(21, -rs), move2) != 0) {
                return -1;
            }
            break;
        case 4:
            if (send(26, rev(26, ls + ps), move1) != 0 || send(27, rev(27, -ls + ps), move1) != 0) {
                return -1;
            }
            break;
        case 5:
            if (send(31, -rs + ps, move1) != 0 || send(32, rs + ps, move1) != 0) {
                return -1;
            }
            break;
        default:
            break;
    }
    return 0;
}

int MotionCueing::BaseStage(const MotionBlock& raw, const EffectRecord& effect,
                            const BoardInfo& board, int flags, ActuatorCommandSink& sink) {
    if (!actuatorPresent_) {
        return -1;
    }
    // Only the 8-axis type has the base slots 29 and 30.
    if (actuator_.OM != kActuatorType8Axis) {
        return 0;
    }
    std::int64_t rb = 0;
    std::int64_t fb = 0;
    if (base_.BODYBASE_MODE == kBodyBaseModeRearSlide) {
        rb = TruncToInt(chair_.CHAIR_RATE_R_R * effect.slideAmountCopy * 4000.0);
        fb = TruncToInt(chair_.CHAIR_RATE_R_F * effect.slipAngleCopy * 4000.0);
    } else if (base_.BODYBASE_MODE == kBodyBaseModeRearFrontSlide) {
        const SlideEstimator::Result r = slideEstimator_.Step(raw, base_);
        // In rear-and-front slide mode, a sample without a new time stamp sends nothing.
        if (!r.newSample) {
            return 0;  // no new time stamp: the base slots keep their last command
        }
        rb = TruncToInt(r.rear);
        fb = TruncToInt(r.front * -1.0);
    }
    const auto revClamp = [this](int slot, std::int64_t off) {
        const ActuatorSlot& s = actuator_.slot[slot];
        return ClampToCentre(s, Reversed(s, off));
    };
    const ActuatorMove front = Move(base_.BODYBASE_F_AMSD_SPEED, base_.BODYBASE_F_AMSD_ACCEL,
                                    base_.BODYBASE_F_AMSD_SLOWDOWN);
    const ActuatorMove rear = Move(base_.BODYBASE_R_AMSD_SPEED, base_.BODYBASE_R_AMSD_ACCEL,
                                   base_.BODYBASE_R_AMSD_SLOWDOWN);
    // Front goes to slot 29 and rear to slot 30, never with vibration.
    if (SendSlot(29, revClamp(29, -fb), front, false, board, flags, sink) != 0 ||
        SendSlot(30, revClamp(30, -rb), rear, false, board, flags, sink) != 0) {
        return -1;
    }
    return 0;
}

int MotionCueing::SendSlot(int slot, std::int64_t offset, const ActuatorMove& move, bool vibration,
                           const BoardInfo& board, int flags, ActuatorCommandSink& sink) {
    const ActuatorSlot& s = actuator_.slot[slot];
    // An unused slot is skipped as a success, so the stage goes on to its other slots.
    if (s.INF_AXISNO == 0) {
        return 0;
    }
    const std::int64_t centre = s.INF_CENTER;
    std::int64_t target = centre + offset;
    // A negative offset larger than the centre floors the target at 0: centre 100 with offset -150
    // gives 0.
    if (offset < 0 && centre < -offset) {
        target = 0;
    }
    ActuatorMove sent = move;
    // While the slot ramps in, Limited may replace the move with kReturnMove.
    target = Limited(slot, target, sink, sent);
    // Offsets are kept in 64 bits so sums of extreme terms cannot overflow; the command takes a
    // 32-bit position, and its stroke clamp gives the same result for any saturated value.
    if (target > std::numeric_limits<std::int32_t>::max()) {
        target = std::numeric_limits<std::int32_t>::max();
    } else if (target < std::numeric_limits<std::int32_t>::min()) {
        target = std::numeric_limits<std::int32_t>::min();
    }
    ActuatorTarget t{};
    t.position = static_cast<std::int32_t>(target);
    t.vibration = vibration ? 1 : 0;
    t.period = s.INF_DATA1;
    t.amplitude = s.INF_DATA2;
    return sink.SendActuator(s, sent, t, board, flags, CommandSource::kCueingStep);
}

int MotionCueing::SendDefaultPositions(const BoardInfo* board, int flags,
                                       ActuatorCommandSink& sink) {
    // A missing board record would make the first command refuse; refusing here is the same
    // result without a half-sent list.
    if (!actuatorPresent_ || board == nullptr) {
        return kCueRefused;
    }
    const int type = actuator_.OM;
    if (type < kActuatorTypeFirst || type > kActuatorTypeLast) {
        return kCueRefused;
    }
    const BoardInfo& b = *board;
    const ActuatorMove move = kReturnMove;
    // The return to centre sends the type's commanded slots (kCommandedSlots).
    const ActuatorTypeSlots& list = kCommandedSlots[type];
    for (int i = 0; i < list.count; ++i) {
        const ActuatorSlot& s = actuator_.slot[list.slotIndex[i]];
        if (s.INF_AXISNO == 0) {
            continue;
        }
        ActuatorTarget t{};
        t.position = s.INF_CENTER;
        // The list stops at the first refused command, so the slots after it are not sent.
        if (sink.SendActuator(s, move, t, b, flags, CommandSource::kOther) != 0) {
            return kCueRefused;
        }
    }
    return kCueOk;
}

void MotionCueing::SetSlewLimit(std::int32_t countsPerSecond) {
    // Negative limits become 0, which turns off both the slew and the ramp limits in Limited.
    slewLimit_ = std::max<std::int32_t>(0, countsPerSecond);
}

std::int64_t MotionCueing::Limited(int slot, std::int64_t target, const ActuatorCommandSink& sink,
                                   ActuatorMove& move) {
    if (slewLimit_ <= 0) {
        return target;
    }
    // The limits apply to the position the actuator is really sent to, after the command's
    // own stroke and range clamps (repeated here; the command applies them again, unchanged).
    // Limiting the raw target instead would let a target far beyond the stroke wind up, and
    // the reversed over-stroke rule turns a small step past the stroke into a jump to 0.
    const ActuatorSlot& s = actuator_.slot[slot];
    const auto inRange = [&s](std::int64_t t) {
        if (t > s.INF_STROKE) {
            // Past the stroke, a reversed slot goes to 0 and any other slot to its stroke.
            t = s.INF_REVERSE != 0 ? 0 : s.INF_STROKE;
        }
        if (t < 0) {
            t = 0;
        }
        if (s.INF_TOMOVE != 0) {
            const std::int64_t centre = s.INF_CENTER;
            const std::int64_t hi = std::min<std::int64_t>(centre + s.INF_TOMOVE, s.INF_STROKE);
            const std::int64_t lo = std::max<std::int64_t>(centre - s.INF_TOMOVE, 0);
            // INF_TOMOVE bounds travel on each side of centre: centre 500 with TOMOVE 100 keeps
            // targets within 400 to 600, also inside the stroke.
            t = t > centre ? std::min(t, hi) : std::max(t, lo);
        }
        return t;
    };
    target = inRange(target);
    const SentPosition last = sink.LastSent(s.INF_AXISNO);
    // With no known last position, the limits start from the centre.
    const std::int64_t from = last.known ? last.position : s.INF_CENTER;
    // A rest: the axis was last sent by another path, or never, or the steps stalled. A ramp
    // already under way is not restarted by a step of its own that the link did not take yet.
    if (stalled_ || (!last.byStep && !ramping_[slot])) {
        ramping_[slot] = true;
        // rampOffset_ is the distance still left from the start point to the target.
        rampOffset_[slot] = from - target;
    }
    if (ramping_[slot]) {
        std::int64_t& offset = rampOffset_[slot];
        // The offset shrinks by rampAllowance_ per step: 250 with an allowance of 100 goes 150,
        // 50, then 0, which ends the ramp.
        if (offset > rampAllowance_) {
            offset -= rampAllowance_;
        } else if (offset < -rampAllowance_) {
            offset += rampAllowance_;
        } else {
            offset = 0;
            ramping_[slot] = false;  // this frame arrives; the next follows the telemetry
        }
        target = inRange(target + offset);
        move = kReturnMove;
    }
    // The step is then held within slewAllowance_ of the last sent position: from 1000 with an
    // allowance of 50, a target of 1200 becomes 1050.
    return std::clamp(target, from - slewAllowance_, from + slewAllowance_);
}

}  // namespace engine
