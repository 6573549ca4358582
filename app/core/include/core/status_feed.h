/// @file status_feed.h
/// @brief The status model's changes as lines for front ends that show a history (the console's
/// output, a message area), with flapping rows coalesced.
///
/// A game sampled faster than it writes makes the data-read row turn NG and OK every few ticks,
/// and the rows after it follow; printed one by one that is dozens of lines a second. The feed
/// shows the first three changes of a row within an interval at once (a row cleared by an
/// earlier step, its "Start" and its outcome), and folds the changes that follow within the
/// interval into one line with counts, shown when the interval ends; a row that keeps changing then
/// shows one such line per interval until it has been quiet for a whole interval. The model itself
/// keeps every change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/status_model.h"

namespace core {

/// One line to show for one row.
struct StatusLine {
    int row = 0;
    std::intptr_t state = kStateBlank;  ///< the row's state when the line is shown
    /// The row's reason, only when it was not shown for this row before (a failure retried
    /// every few seconds shows its reason once, and again after the row has been OK).
    std::string reason;
    /// Changes folded into this line (0: a change shown as it happened).
    std::uint32_t heldChanges = 0;
    /// Time from the first folded change to the line (ms).
    std::uint64_t heldForMs = 0;
    /// How often each state was entered among the folded changes, in the order first seen.
    std::vector<std::pair<std::intptr_t, std::uint32_t>> entered;
};

/// Turns model changes into lines, one folded line per row and interval while a row flaps.
class StatusFeed {
  public:
    /// Changes of one row shown at once within an interval before they are folded.
    static constexpr int kAtOnce = 3;

    explicit StatusFeed(std::uint64_t intervalMs = 1000) : intervalMs_(intervalMs) {}

    /// The lines for `changes` (from StatusModel::ApplyStep) at `nowMs`: first any folded
    /// lines that are due, then the changes that may be shown at once, in their order.
    std::vector<StatusLine> Take(const std::vector<RowChange>& changes, std::uint64_t nowMs);
    /// Folded lines whose interval has ended by `nowMs`, in row order. Call it regularly: a
    /// row that stops changing shows its last state at the end of its interval.
    std::vector<StatusLine> Due(std::uint64_t nowMs);
    /// When Due() next has a line: the end of the earliest interval that holds folded changes;
    /// nothing while no row holds any. A front end that waits for its input can sleep until
    /// then instead of calling Due() on a timer.
    std::optional<std::uint64_t> NextDueMs() const;
    /// Every folded line now, whatever the time (the front end is closing).
    std::vector<StatusLine> Flush(std::uint64_t nowMs);

  private:
    struct RowFeed {
        bool shown = false;               ///< a line was shown for this row
        std::uint64_t windowStartMs = 0;  ///< start of the row's current interval
        int shownInWindow = 0;            ///< lines shown at once in that interval
        bool holding = false;             ///< changes are being folded
        std::uint64_t heldSinceMs = 0;
        StatusLine held;
        std::string reasonShown;  ///< last reason shown, cleared once the row is OK
    };

    StatusLine Emit(RowFeed& rf, StatusLine line);
    void Collect(std::vector<StatusLine>& out, std::uint64_t nowMs, bool all);

    std::uint64_t intervalMs_;
    std::array<RowFeed, kStepCount> rows_{};
};

/// A line as plain text: "<n> <name>: <state>", then " - <reason>" when it has one, then
/// " (<k> changes in <s> s: <state> <count>, ...)" when several changes were folded into it.
std::string StatusLineText(const StatusTexts& texts, const StatusLine& line);

}  // namespace core
