#pragma once

#include "ormcs/actuator_setting.h"
#include "ormcs/board_records.h"

namespace engine {

/// Where the cueing step hands each slot's target: the single-actuator command of the link.
/// Tests put a recorder here to see every command without a board.
class ActuatorCommandSink {
  public:
    virtual ~ActuatorCommandSink() = default;
    /// Sends one target to one actuator slot. Returns 0 when sent, -1 when refused.
    virtual int SendActuator(const ActuatorSlot& slot, const ActuatorMove& move,
                             const ActuatorTarget& target, const BoardInfo& board, int flags) = 0;
};

}  // namespace engine
