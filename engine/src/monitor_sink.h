#pragma once

#include "ormcs/effect_record.h"
#include "ormcs/physics_data.h"

namespace engine {

/// Receiver of the per-step monitor data (the monitor dialog). The cueing step asks IsOpen()
/// first, so a closed monitor costs no allocation.
class MonitorSink {
  public:
    virtual ~MonitorSink() = default;
    /// True while a monitor window exists to show the data.
    virtual bool IsOpen() const = 0;
    /// Hands over one step's body average, vehicle status (null when the step had none) and
    /// effect record; the sink copies what it keeps.
    virtual void Post(const MotionBlock& bodyAverage, const VehicleStatus* status,
                      const EffectRecord& effect) = 0;
};

}  // namespace engine
