#pragma once

#include <cstdint>

#include "ormcs/actuator_setting.h"
#include "ormcs/board_records.h"

namespace engine {

/// Who sent an actuator command. The cueing step is the only source whose targets the next step
/// may move on from at telemetry speed; every other command (the return to centre, a park or
/// test move, a dialog's position move) leaves the axis at a rest the step ramps out of.
enum class CommandSource : std::uint8_t { kCueingStep, kOther };

/// The last position the link took for one axis, and who sent it.
struct SentPosition {
    bool known = false;   ///< nothing was taken for the axis since the link opened
    bool byStep = false;  ///< sent by the cueing step (CommandSource::kCueingStep)
    std::int32_t position = 0;
};

/// Where the cueing step hands each slot's target: the single-actuator command of the link,
/// which is also the one owner of the position each axis was last commanded to. Tests put a
/// recorder here to see every command without a board.
class ActuatorCommandSink {
  public:
    virtual ~ActuatorCommandSink() = default;
    /// Sends one target to one actuator slot. Returns 0 when sent, -1 when refused.
    virtual int SendActuator(const ActuatorSlot& slot, const ActuatorMove& move,
                             const ActuatorTarget& target, const BoardInfo& board, int flags,
                             CommandSource source) = 0;
    /// The position axis @p axis (1..8) was last sent, by any path; unknown for other numbers.
    virtual SentPosition LastSent(int axis) const = 0;
};

/// A plain per-axis record of sent positions, for sinks that stand in for the link (the link
/// keeps its own, readable from other threads).
class SentPositions {
  public:
    void Note(int axis, std::int32_t position, CommandSource source) {
        if (axis >= 1 && axis <= kSentTargetAxes) {
            axis_[axis - 1] = {true, source == CommandSource::kCueingStep, position};
        }
    }
    SentPosition At(int axis) const {
        return axis >= 1 && axis <= kSentTargetAxes ? axis_[axis - 1] : SentPosition{};
    }

  private:
    SentPosition axis_[kSentTargetAxes] = {};
};

}  // namespace engine
