// The console's one-line actuator gauge: one bar per actuator of the live view, in plain ASCII
// so it reads the same on a terminal, over SSH and in a log file.
#pragma once

#include <cstddef>
#include <string>

#include "core/actuator_view.h"

namespace console {

/// Columns the gauge may use on a line that starts with the console's time stamp.
inline constexpr std::size_t kGaugeColumns = 80 - 13;

/// The gauge line for `view`, at most `columns` characters: the rig's state ("follow",
/// "stop", "park", "centre") and one bar per present axis, each opened by its axis number,
/// e.g. `follow 1---+#---2--#+---|`. In a bar `+` marks the centre, `p` the park position (when
/// it differs from the centre) and `#` the target; the bar spans the axis's stroke range. An
/// axis whose target is not known shows only its marks. `published` false: no bars yet.
std::string GaugeLine(const core::ActuatorViewSnapshot& view, bool published,
                      std::size_t columns = kGaugeColumns);

}  // namespace console
