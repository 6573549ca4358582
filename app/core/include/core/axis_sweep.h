/// @file axis_sweep.h
/// @brief The path of a test move: one controller axis from where it rests slowly down to the
/// low end of its stroke, up to the high end and back, handed out as a target every few tens of
/// milliseconds so that the speed stays bounded whatever the board does with a target.
#pragma once

#include <cstdint>
#include <optional>

#include <ormcs/actuator_setting.h>

namespace core {

/// Where one controller axis may go, in counts.
struct AxisStroke {
    std::int32_t low;     ///< 0, or the centre less the movable range (INF_TOMOVE)
    std::int32_t centre;  ///< INF_CENTER
    std::int32_t high;    ///< INF_STROKE, or the centre plus the movable range
};

/// The stroke of controller axis `axis` (1..8) in `layout`: that of the first slot of the
/// layout's actuator type that drives the axis, with the same range limits the engine applies
/// to telemetry. Empty when no such slot exists or the range is empty.
std::optional<AxisStroke> StrokeOfAxis(const ActuatorSetting& layout, int axis);

/// A test move crosses a whole stroke in this time: slow on every rig, whatever its stroke.
inline constexpr std::uint64_t kSweepStrokeMs = 6000;
/// A new target this often while the move runs.
inline constexpr std::uint64_t kSweepFrameMs = 50;

class AxisSweep {
  public:
    /// Starts at `nowMs` (platform::NowMs scale) from `rest`.
    void Start(int axis, const AxisStroke& stroke, std::int32_t rest, std::uint64_t nowMs);
    void Cancel() { active_ = false; }
    bool active() const { return active_; }
    int axis() const { return axis_; }
    std::int32_t rest() const { return rest_; }
    const AxisStroke& stroke() const { return stroke_; }
    /// How long the whole move takes.
    std::uint64_t durationMs() const { return durationMs_; }
    /// When the next target is due (while active).
    std::uint64_t nextDueMs() const { return nextDueMs_; }
    /// The target due at `nowMs`, when one is: the point of the path at that moment, except
    /// that the first target past each turning point is the stroke's end itself; the last one
    /// is the rest, after which the sweep is no longer active. Empty before the next target is
    /// due or when not active.
    std::optional<std::int32_t> Next(std::uint64_t nowMs);

  private:
    std::int32_t PositionAt(std::uint64_t elapsedMs) const;

    bool active_ = false;
    int axis_ = 0;
    AxisStroke stroke_{};
    std::int32_t rest_ = 0;
    std::uint64_t startMs_ = 0;
    std::uint64_t nextDueMs_ = 0;
    std::uint64_t durationMs_ = 0;
    double countsPerMs_ = 0.0;
    int turnsSent_ = 0;  ///< stroke ends already handed out (low, then high)
};

}  // namespace core
