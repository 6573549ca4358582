#pragma once

#include <cstdint>

#include "actuator_command.h"
#include "average_ring.h"
#include "monitor_sink.h"
#include "ormcs/actuator_setting.h"
#include "ormcs/board_records.h"
#include "ormcs/effect_record.h"
#include "ormcs/physics_data.h"
#include "ormcs/setting_data.h"
#include "slide_estimator.h"

namespace engine {

/// Result codes of the cueing operations.
inline constexpr int kCueOk = 0;
inline constexpr int kCueRefused = -1;
inline constexpr int kCueStageFailed = 2;

/// Slew limit of the library's engine object, controller counts per second: 500 counts in a
/// 10 ms tick, 1500 in a 30 ms one. The telemetry player's drive with factory settings moves a
/// target by at most 367 counts in one tick (bench/slew_probe), and the actuators themselves
/// cannot travel a 10000-count stroke in a fifth of a second, so real motion is left alone; a
/// target that garbage got hold of still cannot cross the stroke in one tick.
inline constexpr std::int32_t kDefaultSlewLimit = 50000;

/// The move of the return to centre: slow, and gentle at both ends. Ramps out of a rest use it
/// too.
inline constexpr ActuatorMove kReturnMove{30, 200, 200};

/// Conversion of a double to int32 toward zero. Values outside the int32 range saturate and NaN
/// gives 0: a plain cast is undefined there, and garbage telemetry must not move an actuator to
/// an arbitrary end.
std::int32_t TruncToInt(double v);

/// Turns telemetry samples into actuator targets: the averaging rings, slip/slide and lock
/// detection, and the body, seat and base stages. Time for shift shock is read from
/// platform::NowMs(). Not thread-safe: one run thread drives it.
class MotionCueing {
  public:
    MotionCueing();

    /// Forgets the actuator setting (every step then fails with kCueStageFailed).
    void InitActuatorSetting();
    /// Validates @p s in place, keeps a copy and clears the slots its type does not drive.
    /// Returns kCueOk, or kCueRefused for null.
    int SetActuatorSetting(ActuatorSetting* s);
    /// Replaces the four settings groups (@p shift may be null); resets the body, five-sample
    /// and seat rings when an averaging window changed. Returns kCueOk or kCueRefused.
    int SetState(const BodySetting* body, const ChairSetting* chair, const BodyBaseSetting* base,
                 const ShiftShockSetting* shift);
    /// One step: see the result codes. @p slipOut (may be null) receives the slip angle when
    /// one was computed.
    int Step(const MotionBlock* motion, const VehicleStatus* status, const BoardInfo* board,
             int flags, double* slipOut, ActuatorCommandSink& sink);
    /// Sends every slot of the current type's centring list to its centre.
    int SendDefaultPositions(const BoardInfo* board, int flags, ActuatorCommandSink& sink);

    /// Limits how fast a telemetry-driven target may move: at most @p countsPerSecond controller
    /// counts per second of the time between two steps (that time is taken as at least 1 ms and
    /// at most #kSlewLongestGapMs), measured from where the link last sent the axis. 0 (the
    /// default of a new object) turns the limit and the ramp out of a rest off.
    ///
    /// The ramp out of a rest: when an axis was last sent by anything but the step (the return
    /// to centre, a park or test move, a dialog), when nothing was sent to it since the link
    /// opened, or when the steps stalled for longer than #kSlewLongestGapMs, the step does not
    /// take up the telemetry's target at once. It starts where the axis was last sent (its
    /// centre when nothing was) and closes the distance at #kRampInCountsPerSecond with the
    /// return to centre's slow move, while the telemetry's own motion rides on top; once the
    /// distance is closed, the telemetry's target and move are sent as they are.
    void SetSlewLimit(std::int32_t countsPerSecond);
    std::int32_t slewLimit() const { return slewLimit_; }
    /// Longest time between two steps that the slew limit grants movement for; a longer gap is
    /// a stall, after which every axis ramps out of where it was.
    static constexpr std::uint64_t kSlewLongestGapMs = 100;
    /// How fast a ramp out of a rest closes the distance to the telemetry's target: 25 counts
    /// in a 10 ms tick, so a rig parked at the bottom of a 10000-count stroke reaches a centred
    /// car's position in 2 s - the pace of the slow return to centre, not a jump.
    static constexpr std::int32_t kRampInCountsPerSecond = 2500;
    /// Longest time between two steps that a ramp grants distance for: a game sending at 25 Hz
    /// or slower ramps at a lower rate rather than in bigger leaps.
    static constexpr std::uint64_t kRampLongestGapMs = 40;
    /// The time a first step after a stall is granted for both allowances: one short tick.
    static constexpr std::uint64_t kStepAfterStallMs = 10;
    /// True while slot @p slot is still ramping out of a rest.
    bool ramping(int slot) const { return ramping_[slot]; }

    /// The monitor receiving per-step data (null = none).
    void SetMonitor(MonitorSink* monitor) { monitor_ = monitor; }

    // Read access for the monitor and for tests.
    bool hasActuatorSetting() const { return actuatorPresent_; }
    const ActuatorSetting& actuatorSetting() const { return actuator_; }
    const EffectRecord& previousEffect() const { return prevEffect_; }
    const VehicleStatus& previousStatus() const { return prevStatus_; }
    const MotionBlock& previousBodyAverage() const { return prevBodyAvg_; }

  private:
    struct ShiftShockState {
        int gearLeft = 0;
        std::int64_t bodyAcc = 0;
        std::int64_t bodyPrevRaw = 0;
        std::int64_t seatAcc = 0;
        std::int64_t seatPrevRaw = 0;
        std::uint64_t bodyStart = 0;
        std::int64_t bodyDuration = 0;
        std::uint64_t seatStart = 0;
        std::int64_t seatDuration = 0;
    };

    void ComputeSlip(const MotionBlock& a5, const MotionBlock& p5, double* slipOut,
                     EffectRecord& effect) const;
    static void ComputeLockFlags(const MotionBlock& raw, EffectRecord& effect);
    int BodyStage(const MotionBlock& avg, int curGear, int prevGear, const EffectRecord& effect,
                  const BoardInfo& board, int flags, ActuatorCommandSink& sink);
    int SeatStage(const MotionBlock& in, int curGear, int prevGear, const EffectRecord& effect,
                  const BoardInfo& board, int flags, ActuatorCommandSink& sink);
    int BaseStage(const MotionBlock& raw, const EffectRecord& effect, const BoardInfo& board,
                  int flags, ActuatorCommandSink& sink);
    int SendSlot(int slot, std::int64_t offset, const ActuatorMove& move, bool vibration,
                 const BoardInfo& board, int flags, ActuatorCommandSink& sink);
    double ShiftRate(int gear) const;
    std::int64_t ShiftDuration(int gear) const;

    /// The position slot @p slot is sent to for telemetry target @p target, and the move it
    /// goes with: the command's stroke and range clamps, the ramp out of a rest and the slew
    /// limit, all from where the link last sent the slot's axis.
    std::int64_t Limited(int slot, std::int64_t target, const ActuatorCommandSink& sink,
                         ActuatorMove& move);

    ActuatorSetting actuator_{};
    bool actuatorPresent_ = false;
    BodySetting body_{};
    ChairSetting chair_{};
    BodyBaseSetting base_{};
    ShiftShockSetting shift_{};

    AverageRing bodyRing_;
    AverageRing fiveRing_;
    AverageRing seatRing_;
    AverageRing fiftyRing_;

    MotionBlock prevBodyAvg_{};
    MotionBlock prevSeatInput_{};
    EffectRecord prevEffect_{};
    VehicleStatus prevStatus_{};
    ShiftShockState shock_;
    SlideEstimator slideEstimator_;
    MonitorSink* monitor_ = nullptr;

    // Slew limit and ramp: the allowances of the current step, whether it follows a stall, and
    // per slot the distance a ramp out of a rest still has to close (where the axis is sent
    // minus the telemetry's target). Where each axis was last sent is the link's record.
    std::int32_t slewLimit_ = 0;
    std::int64_t slewAllowance_ = 0;
    std::int64_t rampAllowance_ = 0;
    std::uint64_t lastStepMs_ = 0;
    bool stepTimed_ = false;
    bool stalled_ = false;
    std::int64_t rampOffset_[kActuatorSlotCount] = {};
    bool ramping_[kActuatorSlotCount] = {};
};

}  // namespace engine
