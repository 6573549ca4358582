/// @file gt_conversion.h
/// @brief Turns decrypted packets into motion records: angles from the orientation quaternion,
/// velocity and acceleration in the car's frame, the road plane's tilt, and the rules for
/// warm-up, loading, pausing and the gear.
#pragma once

#include "gt_packet.h"
#include "gtlink/gt_motion_record.h"

namespace gtlink {

/// What one packet asks of the motion side.
enum class Outcome {
    kNothing,  ///< no new record (warm-up, loading, or a packet with non-finite values)
    kGoHome,   ///< new data, but the seat goes home and nothing is sent (paused, off track)
    kRecord,   ///< a new record to send
};

/// The time between two packets at the consoles' 60 Hz.
inline constexpr double kPacketInterval = 1.0 / 60.0;

/// Conversion state of one connection: the record, the previous velocity and the warm-up count.
class Converter {
  public:
    /// Forgets everything, as at the start of a connection.
    void Reset();

    /// Converts one packet taken `dt` seconds after the previous one. The record is complete
    /// whenever the result is kRecord or kGoHome after a computed step.
    Outcome Convert(const Packet& packet, double dt);

    const GtMotionRecord& record() const { return record_; }
    int warmUp() const { return warmUp_; }

  private:
    GtMotionRecord record_{};
    float previousVelocity_[3] = {};
    int warmUp_ = 0;
};

/// Fills every computed and copied slot of `record` from `packet`, with `previousVelocity` for the
/// acceleration. The gear slot keeps its value for gear nibble 0. False, with `record`
/// untouched, when a result is not finite.
bool ComputeRecord(const Packet& packet, const float previousVelocity[3], double dt,
                   GtMotionRecord& record);

}  // namespace gtlink
