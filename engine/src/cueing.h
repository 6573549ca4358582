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
    /// at most #kSlewLongestGapMs). 0 (the default of a new object) turns the limit off. The
    /// return to centre is not limited: it has its own slow motion, and every target it sends
    /// becomes the point the next limited move starts from.
    void SetSlewLimit(std::int32_t countsPerSecond);
    std::int32_t slewLimit() const { return slewLimit_; }
    /// Longest time between two steps that the slew limit grants movement for: after a pause
    /// the targets start from where they were, not with one jump.
    static constexpr std::uint64_t kSlewLongestGapMs = 100;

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

    std::int64_t SlewLimited(int slot, std::int64_t target);
    void ForgetSentTargets();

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

    // Slew limit: the allowance of the current step and the last target sent per slot.
    std::int32_t slewLimit_ = 0;
    std::int64_t slewAllowance_ = 0;
    std::uint64_t lastStepMs_ = 0;
    bool stepTimed_ = false;
    std::int64_t lastTarget_[kActuatorSlotCount] = {};
    bool targetKnown_[kActuatorSlotCount] = {};
};

}  // namespace engine
