#include "core/status_feed.h"

#include <cstdio>

#include "platform/text.h"

namespace core {

StatusLine StatusFeed::Emit(RowFeed& rf, StatusLine line) {
    rf.shown = true;
    if (line.reason.empty() || line.reason == rf.reasonShown) {
        line.reason.clear();
    } else {
        rf.reasonShown = line.reason;
    }
    // After an OK the same failure is news again.
    if (line.state == kStateOk)
        rf.reasonShown.clear();
    return line;
}

void StatusFeed::Collect(std::vector<StatusLine>& out, std::uint64_t nowMs, bool all) {
    for (RowFeed& rf : rows_) {
        if (!rf.holding || (!all && nowMs - rf.windowStartMs < intervalMs_))
            continue;
        rf.holding = false;
        StatusLine line = std::move(rf.held);
        rf.held = StatusLine{};
        line.heldForMs = nowMs > rf.heldSinceMs ? nowMs - rf.heldSinceMs : 0;
        out.push_back(Emit(rf, std::move(line)));
        // The folded line opens a window of its own with nothing left to show at once: a row
        // that keeps changing shows one line per interval until it has been quiet for one.
        rf.windowStartMs = nowMs;
        rf.shownInWindow = kAtOnce;
    }
}

std::vector<StatusLine> StatusFeed::Take(const std::vector<RowChange>& changes,
                                         std::uint64_t nowMs) {
    std::vector<StatusLine> out;
    Collect(out, nowMs, false);
    for (const RowChange& c : changes) {
        if (c.row < 0 || c.row >= kStepCount)
            continue;
        RowFeed& rf = rows_[static_cast<size_t>(c.row)];
        if (!rf.holding) {
            if (!rf.shown || nowMs - rf.windowStartMs >= intervalMs_) {
                rf.windowStartMs = nowMs;
                rf.shownInWindow = 0;
            }
            if (rf.shownInWindow < kAtOnce) {
                ++rf.shownInWindow;
                StatusLine line;
                line.row = c.row;
                line.state = c.after;
                line.reason = c.reason;
                out.push_back(Emit(rf, std::move(line)));
                continue;
            }
            rf.holding = true;
            rf.heldSinceMs = nowMs;
            rf.held = StatusLine{};
            rf.held.row = c.row;
        }
        rf.held.state = c.after;
        // The latest reason stands for the line; an earlier one may have been shown already.
        if (!c.reason.empty())
            rf.held.reason = c.reason;
        ++rf.held.heldChanges;
        bool counted = false;
        for (auto& [state, count] : rf.held.entered) {
            if (state == c.after) {
                ++count;
                counted = true;
            }
        }
        if (!counted)
            rf.held.entered.emplace_back(c.after, 1u);
    }
    return out;
}

std::vector<StatusLine> StatusFeed::Due(std::uint64_t nowMs) {
    std::vector<StatusLine> out;
    Collect(out, nowMs, false);
    return out;
}

std::optional<std::uint64_t> StatusFeed::NextDueMs() const {
    std::optional<std::uint64_t> next;
    for (const RowFeed& rf : rows_) {
        if (rf.holding && (!next || rf.windowStartMs + intervalMs_ < *next))
            next = rf.windowStartMs + intervalMs_;
    }
    return next;
}

std::vector<StatusLine> StatusFeed::Flush(std::uint64_t nowMs) {
    std::vector<StatusLine> out;
    Collect(out, nowMs, true);
    return out;
}

std::string StatusLineText(const StatusTexts& texts, const StatusLine& line) {
    std::string text = texts.RowLine(line.row, line.state);
    if (!line.reason.empty())
        text += " - " + line.reason;
    // Counts only say something when several changes were folded; a single late change reads
    // like any other line.
    if (line.heldChanges < 2)
        return text;
    char head[64];
    std::snprintf(head, sizeof head, " (%u changes in %.1f s:", line.heldChanges,
                  static_cast<double>(line.heldForMs) / 1000.0);
    text += head;
    const char* sep = " ";
    for (const auto& [state, count] : line.entered) {
        std::string name = platform::Utf16ToUtf8(texts.StateText(line.row, state));
        if (name.empty())
            name = "blank";
        text += sep + name + " " + std::to_string(count);
        sep = ", ";
    }
    return text + ")";
}

}  // namespace core
