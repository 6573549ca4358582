#pragma once

#include <vector>

#include "actuator_command.h"
#include "cueing.h"

namespace engine::testing {

/// Records every actuator command of a cueing object, identifying the slot by its position in
/// the object's actuator setting.
class CommandRecorder final : public ActuatorCommandSink {
  public:
    struct Command {
        int slot;
        ActuatorMove move;
        ActuatorTarget target;
        BoardInfo board;
        int flags;
        CommandSource source;
    };

    explicit CommandRecorder(const MotionCueing& cueing) : cueing_(cueing) {}

    int SendActuator(const ActuatorSlot& slot, const ActuatorMove& move,
                     const ActuatorTarget& target, const BoardInfo& board, int flags,
                     CommandSource source) override {
        const int index = static_cast<int>(&slot - &cueing_.actuatorSetting().slot[0]);
        commands.push_back({index, move, target, board, flags, source});
        if (result == 0) {
            Took(slot.INF_AXISNO, target.position, source);
        }
        return result;
    }
    /// Where the recorder (as the link) last sent each axis, whoever sent it.
    SentPosition LastSent(int axis) const override { return sent_.At(axis); }
    /// As if another path (a park or test move) sent @p axis to @p position.
    void Took(int axis, std::int32_t position, CommandSource source = CommandSource::kOther) {
        sent_.Note(axis, position, source);
    }

    std::vector<int> Slots() const {
        std::vector<int> out;
        for (const auto& c : commands) {
            out.push_back(c.slot);
        }
        return out;
    }

    /// The last command for @p slot, or null.
    const Command* Find(int slot) const {
        for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
            if (it->slot == slot) {
                return &*it;
            }
        }
        return nullptr;
    }

    std::vector<Command> commands;
    int result = 0;

  private:
    const MotionCueing& cueing_;
    SentPositions sent_;
};

/// A layout of type @p type where every slot has an axis, centre 500 and stroke 1000.
inline ActuatorSetting MakeActuatorSetting(int type) {
    ActuatorSetting s{};
    s.OM = type;
    for (auto& g : s.geometry) {
        g = ActuatorGeometry{1000, 1200, 2000};
    }
    for (int j = 0; j < kActuatorSlotCount; ++j) {
        ActuatorSlot& slot = s.slot[j];
        slot.INF_AXISNO = (j == 0 || j == 28) ? 0 : (j % 8) + 1;
        slot.INF_CENTER = 500;
        slot.INF_STROKE = 1000;
        slot.INF_DATA1 = 100;
        slot.INF_DATA2 = 30;
        slot.INF_TYPE = j;
    }
    return s;
}

}  // namespace engine::testing
