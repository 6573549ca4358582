/*
 * ConsoleOutput serialises every write under one mutex and tracks in `gaugeShown_` how wide a
 * gauge drawn in place is, so any line first wipes it. GaugeDisplay keeps the next due time, reads
 * the actuator view channel when due, keeps the last good snapshot, formats it with GaugeLine and
 * hands it to ConsoleOutput::Gauge.
 */
#include "console_output.h"

#include <algorithm>
#include <cstdio>

#include "actuator_gauge.h"
#include "status_view.h"

namespace console {

ConsoleOutput::ConsoleOutput(bool terminal, Writer write)
    : terminal_(terminal), write_(std::move(write)) {
    // The default writer flushes each call, so a gauge drawn without a newline appears at once.
    if (!write_) {
        write_ = [](std::string_view bytes) {
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            std::fflush(stdout);
        };
    }
}

void ConsoleOutput::ClearLocked() {
    if (gaugeShown_ == 0)
        return;
    // Return, blanks over the gauge's width, return: the next text starts at column 0 on a clean
    // row.
    write_("\r" + std::string(gaugeShown_, ' ') + "\r");
    gaugeShown_ = 0;
}

void ConsoleOutput::Line(std::string_view text) {
    StampedLine(TimeStamp(), text);
}

void ConsoleOutput::StampedLine(std::string_view stamp, std::string_view text) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    write_(std::string(stamp) + " " + std::string(text) + "\n");
}

void ConsoleOutput::Gauge(std::string_view text, bool asLine) {
    std::lock_guard lock(mutex_);
    if (!terminal_ || asLine) {
        ClearLocked();
        write_(TimeStamp() + " " + std::string(text) + "\n");
        return;
    }
    // Drawn over the previous gauge; spaces cover what a longer one left.
    std::string bytes = "\r" + std::string(text);
    if (gaugeShown_ > text.size())
        bytes += std::string(gaugeShown_ - text.size(), ' ');
    write_(bytes);
    // At least 1, so an empty gauge still counts as drawn and gets cleared.
    gaugeShown_ = std::max(text.size(), std::size_t{1});
}

void ConsoleOutput::ClearGauge() {
    std::lock_guard lock(mutex_);
    ClearLocked();
}

void GaugeDisplay::SetOn(bool on, std::uint64_t nowMs) {
    on_ = on;
    // Due now, so the next Poll shows the gauge immediately.
    dueMs_ = nowMs;
    if (!on_)
        out_.ClearGauge();
}

bool GaugeDisplay::Poll(std::uint64_t nowMs) {
    if (!on_ || nowMs < dueMs_)
        return false;
    // Counted from now, not from the old due time, so a late poll never triggers catch-up
    // refreshes.
    dueMs_ = nowMs + RefreshMs();
    // A read that keeps meeting publications keeps the previous copy.
    core::ActuatorViewSnapshot view{};
    if (view_.Read(view)) {
        last_ = view;
        haveView_ = true;
    }
    out_.Gauge(GaugeLine(last_, haveView_), lines_);
    return true;
}

int GaugeDisplay::MsUntilDue(std::uint64_t nowMs) const {
    if (!on_)
        return -1;
    // E.g. due at 1250, now 1100: 150.
    return nowMs >= dueMs_ ? 0 : static_cast<int>(dueMs_ - nowMs);
}

}  // namespace console
