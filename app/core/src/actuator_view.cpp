#include "core/actuator_view.h"

#include <algorithm>
#include <cstring>

#include "core/link_capacity.h"

namespace core {
namespace {

// A reader gives up after this many publications overlapped its copy; with one publication
// per tick that takes a writer publishing faster than the reader can copy 216 bytes.
constexpr int kReadTries = 256;

}  // namespace

ActuatorViewSnapshot ActuatorViewOfLayout(const ActuatorSetting& layout,
                                          const std::array<std::int32_t, 8>& park) {
    ActuatorViewSnapshot view{};
    for (const int slotIndex : LayoutSlots(layout.OM)) {
        const ActuatorSlot& s = layout.slot[slotIndex];
        if (s.INF_AXISNO < 1 || s.INF_AXISNO > kViewAxes)
            continue;
        ActuatorViewAxis& a = view.axis[s.INF_AXISNO - 1];
        if ((a.flags & kViewAxisPresent) != 0)
            continue;  // two slots on one axis: the first one's range stands
        // The range the library clamps a telemetry-driven position to: the stroke, narrowed
        // to the movable range around the centre when one is set.
        const std::int32_t stroke = std::max<std::int32_t>(0, s.INF_STROKE);
        std::int64_t lo = 0;
        std::int64_t hi = stroke;
        if (s.INF_TOMOVE != 0) {
            lo = std::max<std::int64_t>(std::int64_t{s.INF_CENTER} - s.INF_TOMOVE, 0);
            hi = std::min<std::int64_t>(std::int64_t{s.INF_CENTER} + s.INF_TOMOVE, stroke);
        }
        a.strokeMin = static_cast<std::int32_t>(std::clamp<std::int64_t>(lo, 0, stroke));
        a.strokeMax = static_cast<std::int32_t>(std::clamp<std::int64_t>(hi, a.strokeMin, stroke));
        a.centre = s.INF_CENTER;
        const std::int32_t p = park[static_cast<std::size_t>(s.INF_AXISNO - 1)];
        a.park = p < 0 ? s.INF_CENTER : p;
        a.target = a.centre;
        a.flags = kViewAxisPresent;
    }
    return view;
}

ActuatorViewChannel::ActuatorViewChannel() {
    for (auto& w : words_)
        w.store(0, std::memory_order_relaxed);
}

void ActuatorViewChannel::Publish(const ActuatorViewSnapshot& snapshot) noexcept {
    ActuatorViewSnapshot copy = snapshot;
    copy.publication = count_.load(std::memory_order_relaxed) + 1;
    std::uint32_t words[kWords];
    std::memcpy(words, &copy, sizeof copy);

    // Odd while writing. Each word is stored with release order, so a reader that sees any new
    // word also sees the odd (or a later) sequence when it checks again: no fences needed,
    // which keeps the protocol visible to thread sanitizers.
    const std::uint32_t seq = sequence_.load(std::memory_order_relaxed);
    sequence_.store(seq + 1, std::memory_order_relaxed);
    for (std::size_t i = 0; i < kWords; ++i)
        words_[i].store(words[i], std::memory_order_release);
    sequence_.store(seq + 2, std::memory_order_release);
    count_.store(copy.publication, std::memory_order_release);
}

bool ActuatorViewChannel::Read(ActuatorViewSnapshot& out) const noexcept {
    if (count_.load(std::memory_order_acquire) == 0)
        return false;  // nothing published yet
    std::uint32_t words[kWords];
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;  // a publication is being written
        for (std::size_t i = 0; i < kWords; ++i)
            words[i] = words_[i].load(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) {
            std::memcpy(&out, words, sizeof out);
            return true;
        }
    }
    return false;
}

}  // namespace core
