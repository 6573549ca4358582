// Where the console's lines go: time-stamped lines from any thread, and the actuator gauge,
// which on a terminal is redrawn in place on its own line and elsewhere printed as a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/actuator_view.h"

namespace console {

/// Serialises output: a line printed while the gauge is drawn in place first clears it, so the
/// line never ends up behind the gauge (the next refresh draws the gauge again below it).
class ConsoleOutput {
  public:
    using Writer = std::function<void(std::string_view)>;
    /// `terminal`: the output is a terminal. `write` takes the bytes (default: standard output,
    /// flushed after each call).
    explicit ConsoleOutput(bool terminal, Writer write = {});

    /// One time-stamped line.
    void Line(std::string_view text);
    /// One line with a time stamp taken earlier (a notice that waited for the output).
    void StampedLine(std::string_view stamp, std::string_view text);
    /// The gauge: in place on a terminal (unless `asLine`), else as a time-stamped line.
    void Gauge(std::string_view text, bool asLine = false);
    /// Clears a gauge drawn in place (the gauge was switched off).
    void ClearGauge();

    bool terminal() const { return terminal_; }

  private:
    void ClearLocked();

    std::mutex mutex_;
    bool terminal_;
    Writer write_;
    std::size_t gaugeShown_ = 0;  ///< characters of the gauge drawn in place, 0 = none
};

/// When the gauge is shown: toggled by `v` (or on from the start), refreshed at most every
/// `RefreshMs()`: a few times a second in place on a terminal, else as one line a second (a
/// log gets one line a second, whatever the run does). Line mode can also be chosen on a
/// terminal, where other programs write too (the demo's simulator lines).
class GaugeDisplay {
  public:
    static constexpr std::uint64_t kTerminalRefreshMs = 250;
    static constexpr std::uint64_t kLineRefreshMs = 1000;

    GaugeDisplay(ConsoleOutput& out, const core::ActuatorViewChannel& view)
        : out_(out), view_(view), lines_(!out.terminal()) {}

    /// Prints time-stamped lines once a second also on a terminal.
    void UseLines() { lines_ = true; }

    /// Switches the gauge on (shown at once) or off.
    void SetOn(bool on, std::uint64_t nowMs);
    bool on() const { return on_; }
    /// Shows the gauge when it is on and due at `nowMs`. True when it showed it.
    bool Poll(std::uint64_t nowMs);
    /// Milliseconds until the next refresh is due (-1 while off), for the caller's wait.
    int MsUntilDue(std::uint64_t nowMs) const;
    std::uint64_t RefreshMs() const { return lines_ ? kLineRefreshMs : kTerminalRefreshMs; }

  private:
    ConsoleOutput& out_;
    const core::ActuatorViewChannel& view_;
    bool lines_;
    bool on_ = false;
    std::uint64_t dueMs_ = 0;
    core::ActuatorViewSnapshot last_{};
    bool haveView_ = false;
};

}  // namespace console
