/*
 * Logs step status changes, one line per real change. Step drops blank and started states and
 * repeats, and allows each row at most kPerMinute lines per 60-second window. The next line that
 * is logged tells how many changes were skipped. Row state lives under mutex_, and Reset forgets
 * it, so every row's next change is logged again.
 */
#include "core/status_log.h"

#include "platform/clock.h"

namespace core {

namespace {

const char* const kRowNames[kStepCount] = {
    "Setting read", "Process start",    "Port open", "Connect",    "Version",  "Search",
    "Support",      "Initialize Addon", "Data read", "Motion set", "Data send"};

std::string StateText(int row, std::intptr_t state) {
    if (row == kStepVersion) {
        // The version state carries three characters in bits 31-8, one byte per character, high
        // byte first.
        const auto v = static_cast<std::uint32_t>(state);
        return {static_cast<char>((v >> 24) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                static_cast<char>((v >> 8) & 0xFF)};
    }
    switch (state) {
        case kStateStarted:
            return "Start";
        case kStateOk:
            return "OK";
        case kStateFailed:
            return row == kStepSearch ? "searching" : "NG";
        case kStateSearching:
            return "searching";
        case kStateSlaveMismatch:
            return "slave count differs";
        default:
            break;
    }
    // On the port-open row, states from kStateFieldBusOpen upward are a slave count:
    // kStateFieldBusOpen + 4 reads "4 slaves".
    if (row == kStepPortOpen && state >= kStateFieldBusOpen)
        return std::to_string(state - kStateFieldBusOpen) + " slaves";
    return std::to_string(state);
}

}  // namespace

std::string StatusLog::LineText(int row, std::intptr_t state, std::string_view reason) {
    std::string text = std::string(kRowNames[row]) + ": " + StateText(row, state);
    if (!reason.empty())
        text += " - " + std::string(reason);
    return text;
}

void StatusLog::Step(int row, std::intptr_t state, std::string_view reason) {
    // Blank rows and starts say nothing about an outcome.
    if (row < 0 || row >= kStepCount || state == kStateBlank || state == kStateStarted)
        return;
    std::lock_guard lock(mutex_);
    Row& r = rows_[static_cast<std::size_t>(row)];
    const bool failure = state == kStateFailed && row != kStepSearch;
    // A row is news when first logged or when its state differs. A failure repeated with a
    // different non-empty reason is news too, so a new cause is logged while the state stays
    // failed.
    const bool news =
        !r.logged || r.state != state || (failure && reason.size() && r.reason != reason);
    if (!news)
        return;
    r.logged = true;
    r.state = state;
    r.reason = std::string(reason);
    const std::uint64_t now = platform::NowMs();
    // A window opens on the first line or once 60 s have passed, and only changes that are news
    // start or fill it.
    if (r.inWindow == 0 || now - r.windowStartMs >= 60000) {
        r.windowStartMs = now;
        r.inWindow = 0;
    }
    if (r.inWindow >= kPerMinute) {
        ++r.skipped;
        return;
    }
    ++r.inWindow;
    std::string line = LineText(row, state, reason);
    if (r.skipped != 0) {
        line += " (" + std::to_string(r.skipped) + " earlier changes of this row not logged)";
        r.skipped = 0;
    }
    log_.Write(failure ? kFailureLevel : kChangeLevel, true, "Status: %s\r\n", line.c_str());
}

void StatusLog::Reset() {
    std::lock_guard lock(mutex_);
    for (Row& r : rows_)
        r = Row{};
}

}  // namespace core
