#include "actuator_gauge.h"

#include <algorithm>

namespace console {
namespace {

constexpr std::size_t kTagWidth = 7;   // "follow " and the shorter tags padded
constexpr std::size_t kMaxCells = 30;  // a few axes get long bars, not the whole line

const char* StateTag(std::uint32_t state) {
    if ((state & core::kViewLinkLost) != 0)
        return "lost";
    if ((state & core::kViewStopped) != 0)
        return "stop";
    if ((state & core::kViewFollowing) != 0)
        return "follow";
    if ((state & core::kViewParked) != 0)
        return "park";
    return "centre";
}

// Cell of `value` in a bar of `cells` cells spanning lo..hi (values outside land at the ends).
std::size_t Cell(std::int64_t value, std::int64_t lo, std::int64_t hi, std::size_t cells) {
    if (hi <= lo || cells < 2)
        return 0;
    value = std::clamp(value, lo, hi);
    const std::int64_t last = static_cast<std::int64_t>(cells) - 1;
    return static_cast<std::size_t>(((value - lo) * last * 2 + (hi - lo)) / ((hi - lo) * 2));
}

}  // namespace

std::string GaugeLine(const core::ActuatorViewSnapshot& view, bool published, std::size_t columns) {
    if (!published)
        return "gauge: nothing sent to the actuators yet";
    std::size_t present = 0;
    for (const core::ActuatorViewAxis& a : view.axis)
        present += (a.flags & core::kViewAxisPresent) != 0 ? 1 : 0;
    std::string line = StateTag(view.state);
    line.resize(kTagWidth, ' ');
    if (present == 0)
        return line + "(no actuators in the layout)";
    // Each bar is its axis number and its cells; one closing '|' ends the last bar.
    const std::size_t room = columns > kTagWidth + 1 ? columns - kTagWidth - 1 : 0;
    const std::size_t cells = std::min(kMaxCells, room / present > 1 ? room / present - 1 : 1);
    for (int k = 0; k < core::kViewAxes; ++k) {
        const core::ActuatorViewAxis& a = view.axis[k];
        if ((a.flags & core::kViewAxisPresent) == 0)
            continue;
        std::string bar(cells, '-');
        const auto at = [&](std::int32_t v) { return Cell(v, a.strokeMin, a.strokeMax, cells); };
        if (a.park != a.centre)
            bar[at(a.park)] = 'p';
        bar[at(a.centre)] = '+';
        if ((a.flags & core::kViewAxisTargetKnown) != 0)
            bar[at(a.target)] = '#';
        line += static_cast<char>('1' + k);
        line += bar;
    }
    line += '|';
    return line;
}

}  // namespace console
