/// @file actuator_view.h
/// @brief What the actuators were last told, for the live views of the front ends: one fixed
/// record per controller axis, published by the run thread after every tick that computed
/// targets and every move to the rest positions, read by the window's panel and the console's
/// gauge on their own threads.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <ormcs/actuator_setting.h>

namespace core {

/// Controller axes the view shows (axis numbers 1..8).
inline constexpr int kViewAxes = 8;

/// Flags of one axis entry.
enum ActuatorViewAxisFlags : std::uint32_t {
    kViewAxisPresent = 1u << 0,      ///< a slot of the layout drives this axis
    kViewAxisTargetKnown = 1u << 1,  ///< `target` holds what the link last took for the axis
};

/// What the rig as a whole is doing. No flag: the actuators were sent to their centres outside
/// a stop (a game that delivers nothing), or nothing was published yet (`publication` 0).
enum ActuatorViewStateFlags : std::uint32_t {
    kViewFollowing = 1u << 0,  ///< targets come from the game's telemetry
    kViewStopped = 1u << 1,    ///< the emergency stop holds the rig
    kViewParked = 1u << 2,     ///< the targets are the rest positions (park, else centre)
    /// The link to the controller is lost and being reconnected: the targets are the last the
    /// old link took, which the actuators hold at best.
    kViewLinkLost = 1u << 3,
};

/// One controller axis (24 bytes). Positions in controller counts.
struct ActuatorViewAxis {
    std::int32_t target;     ///< 0: last target the link took (valid with kViewAxisTargetKnown)
    std::int32_t strokeMin;  ///< 4: lowest position telemetry may command
    std::int32_t strokeMax;  ///< 8: highest position telemetry may command
    std::int32_t centre;     ///< 12: centre position
    std::int32_t park;       ///< 16: park position (the centre when none is set)
    std::uint32_t flags;     ///< 20: ActuatorViewAxisFlags
};

/// The whole view (216 bytes). Entry k is controller axis k + 1.
struct ActuatorViewSnapshot {
    std::uint64_t publication;         ///< 0: publications so far in this program (0 = none yet)
    std::uint64_t publishedMs;         ///< 8: platform::NowMs() of this publication
    std::uint32_t state;               ///< 16: ActuatorViewStateFlags
    std::uint32_t pad20;               ///< 20: padding, 0
    ActuatorViewAxis axis[kViewAxes];  ///< 24 + 24k
};

static_assert(sizeof(ActuatorViewAxis) == 24);
static_assert(offsetof(ActuatorViewAxis, target) == 0);
static_assert(offsetof(ActuatorViewAxis, strokeMin) == 4);
static_assert(offsetof(ActuatorViewAxis, strokeMax) == 8);
static_assert(offsetof(ActuatorViewAxis, centre) == 12);
static_assert(offsetof(ActuatorViewAxis, park) == 16);
static_assert(offsetof(ActuatorViewAxis, flags) == 20);
static_assert(sizeof(ActuatorViewSnapshot) == 216);
static_assert(offsetof(ActuatorViewSnapshot, publication) == 0);
static_assert(offsetof(ActuatorViewSnapshot, publishedMs) == 8);
static_assert(offsetof(ActuatorViewSnapshot, state) == 16);
static_assert(offsetof(ActuatorViewSnapshot, axis) == 24);
static_assert(std::is_trivially_copyable_v<ActuatorViewSnapshot>);
static_assert(sizeof(ActuatorViewSnapshot) % sizeof(std::uint32_t) == 0);

/// The fixed part of the view for a layout: per axis its stroke range, centre and park
/// position (`park[k]` < 0 = the centre), no target known, state none. Present are exactly the
/// axes the engine's step sends for the layout's actuator type (kStepSlots, slots with an axis);
/// the others stay absent.
ActuatorViewSnapshot ActuatorViewOfLayout(const ActuatorSetting& layout,
                                          const std::array<std::int32_t, 8>& park);

/// One writer (the run thread), any number of readers on other threads. A sequence lock over
/// a fixed record held in atomic words: publishing never allocates, never blocks and never
/// waits for a reader; a reader retries while a publication is under way and gets either the
/// whole old or the whole new record, never a mix.
class ActuatorViewChannel {
  public:
    ActuatorViewChannel();

    /// Publishes `snapshot` (its `publication` is replaced by the channel's own count). Only
    /// one thread may publish at a time.
    void Publish(const ActuatorViewSnapshot& snapshot) noexcept;
    /// Copies the latest publication into `out`. False (and `out` untouched) before the first
    /// publication, or when publications kept overlapping the copy for a few hundred tries
    /// (the caller keeps its previous copy and asks again later).
    bool Read(ActuatorViewSnapshot& out) const noexcept;
    /// Publications so far (a reader compares it to skip an unchanged view).
    std::uint64_t publications() const noexcept { return count_.load(std::memory_order_acquire); }

  private:
    static constexpr std::size_t kWords = sizeof(ActuatorViewSnapshot) / sizeof(std::uint32_t);

    std::atomic<std::uint32_t> sequence_{0};  ///< odd while a publication is being written
    std::array<std::atomic<std::uint32_t>, kWords> words_;
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace core
