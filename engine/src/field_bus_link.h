#pragma once

#include "ormcs/actuator_setting.h"
#include "ormcs/board_records.h"

namespace engine {

/// What the board link needs from a field-bus back-end (EtherCAT or Motionnet driver object).
/// The back-ends live in their own files; the link only sees this view of them.
class FieldBusLink {
  public:
    virtual ~FieldBusLink() = default;
    /// True while the bus is open.
    virtual bool IsOpen() const = 0;
    /// Opens the bus with the transport settings. True when open.
    virtual bool Open(const ComSetting& com) = 0;
    /// Closes the bus (nothing when not open).
    virtual void Close() = 0;
    /// One receive poll; its result is the link's poll result.
    virtual int ReceivePoll() = 0;
    /// Moves @p axis to @p position with the given move triple.
    virtual void MoveAxis(int axis, const ActuatorMove& move, int position) = 0;
    /// Writes the slaves' states into @p table (entries without a state stay unchanged).
    virtual void FillSlaveTable(SlaveTable& table) = 0;
};

}  // namespace engine
