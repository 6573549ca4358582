/*
 * Sweeps one axis once across its allowed travel for a test move: StrokeOfAxis turns the actuator
 * layout into that travel, and AxisSweep drives it. Start fixes the speed and total time from the
 * travel and a resting position; the caller then calls Next every tick, getting a target only when
 * a frame is due, until the sweep is over. Motion runs in three legs at one speed: rest to low,
 * low to high, high back to rest. Both ends are sent as exact targets, and the last target is
 * always the rest position.
 */
#include "core/axis_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "core/link_capacity.h"

namespace core {

// Only the first slot on the axis counts. Example: stroke 1000, centre 500, TOMOVE 200 gives low
// 300, high 700; TOMOVE 0 keeps 0..1000.
std::optional<AxisStroke> StrokeOfAxis(const ActuatorSetting& layout, int axis) {
    for (const int j : LayoutSlots(layout.OM)) {
        const ActuatorSlot& s = layout.slot[j];
        if (s.INF_AXISNO != axis)
            continue;
        // A bad stroke or a centre outside the stroke rejects the axis outright.
        if (s.INF_STROKE <= 0 || s.INF_CENTER < 0 || s.INF_CENTER > s.INF_STROKE)
            return std::nullopt;
        AxisStroke stroke{0, s.INF_CENTER, s.INF_STROKE};
        if (s.INF_TOMOVE > 0) {
            stroke.low = std::max(s.INF_CENTER - s.INF_TOMOVE, 0);
            stroke.high = std::min(s.INF_CENTER + s.INF_TOMOVE, s.INF_STROKE);
        }
        // An empty or inverted range, such as TOMOVE clipped to nothing, is refused.
        if (stroke.high <= stroke.low)
            return std::nullopt;
        return stroke;
    }
    return std::nullopt;
}

void AxisSweep::Start(int axis, const AxisStroke& stroke, std::int32_t rest, std::uint64_t nowMs) {
    axis_ = axis;
    stroke_ = stroke;
    rest_ = rest;
    startMs_ = nowMs;
    nextDueMs_ = nowMs;
    turnsSent_ = 0;
    // The middle leg always takes kSweepStrokeMs; this expects high above low, as StrokeOfAxis
    // guarantees.
    countsPerMs_ = static_cast<double>(stroke.high - stroke.low) / kSweepStrokeMs;
    const double distance =
        std::abs(rest - stroke.low) + (stroke.high - stroke.low) + std::abs(stroke.high - rest);
    // Example: low 300, high 700, rest 500 gives 200 + 400 + 200 = 800 counts, which is twice
    // kSweepStrokeMs.
    durationMs_ = static_cast<std::uint64_t>(std::ceil(distance / countsPerMs_));
    active_ = true;
}

std::int32_t AxisSweep::PositionAt(std::uint64_t elapsedMs) const {
    // Three legs at one speed: rest to low, low to high, high back to rest.
    double travelled = countsPerMs_ * static_cast<double>(elapsedMs);
    const struct {
        double from, to;
    } legs[] = {{static_cast<double>(rest_), static_cast<double>(stroke_.low)},
                {static_cast<double>(stroke_.low), static_cast<double>(stroke_.high)},
                {static_cast<double>(stroke_.high), static_cast<double>(rest_)}};
    for (const auto& leg : legs) {
        const double length = std::fabs(leg.to - leg.from);
        if (travelled <= length) {
            const double direction = leg.to >= leg.from ? 1.0 : -1.0;
            return static_cast<std::int32_t>(std::lround(leg.from + direction * travelled));
        }
        travelled -= length;
    }
    // Time past all three legs ends at rest.
    return rest_;
}

std::optional<std::int32_t> AxisSweep::Next(std::uint64_t nowMs) {
    // Between frames nothing is sent, so the caller can poll every tick.
    if (!active_ || nowMs < nextDueMs_)
        return std::nullopt;
    const std::uint64_t elapsed = nowMs - startMs_;
    // The final call returns rest once and ends the sweep.
    if (elapsed >= durationMs_) {
        active_ = false;
        return rest_;
    }
    nextDueMs_ = nowMs + kSweepFrameMs;
    // The stroke's ends themselves are targets: the first frame past a turning point goes to
    // that point, so the axis really reaches both ends however the frames fall.
    const double firstTurn = std::abs(rest_ - stroke_.low) / countsPerMs_;
    const double secondTurn = firstTurn + (stroke_.high - stroke_.low) / countsPerMs_;
    // turnsSent_ makes each end go out exactly once, in order.
    if (turnsSent_ == 0 && static_cast<double>(elapsed) >= firstTurn) {
        turnsSent_ = 1;
        return stroke_.low;
    }
    if (turnsSent_ == 1 && static_cast<double>(elapsed) >= secondTurn) {
        turnsSent_ = 2;
        return stroke_.high;
    }
    return PositionAt(elapsed);
}

}  // namespace core
