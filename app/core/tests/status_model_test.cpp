/*
 * Tests the status rows, their texts and the feed that thins them out for a front end. StatusModel
 * keeps one state per step row; ApplyStep sets a row, clears the rows after it (except for the
 * per-tick OKs) and returns each change with its before and after states and its reason.
 * StatusTexts turns a row's state into a line with a port tag chosen by comType, and builds the
 * main text. StatusReasons packs a reason beside a row number into one value. StatusFeed takes the
 * model's changes and shows the first ones at once, folding later ones within its interval into
 * one counted line that Due or Flush releases.
 */
#include "core/status_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/status_feed.h"
#include "core/status_reasons.h"

namespace core {
namespace {

using Rows = std::vector<std::pair<int, std::intptr_t>>;

/// The model's rows as (row, state) pairs of the rows that are not blank.
Rows Shown(const StatusModel& m) {
    // Collects rows in ascending row order, so each expected Rows value must list its rows in that
    // order.
    Rows out;
    for (int r = 0; r < kStepCount; ++r) {
        if (m.row(r).state != kStateBlank)
            out.emplace_back(r, m.row(r).state);
    }
    return out;
}

// Every row driving: settings read to data send all OK.
StatusModel Driving() {
    // Rows are set in ascending order because an OK on an earlier row clears the rows after it;
    // set in the other order, only the first row would stay.
    StatusModel m;
    for (int r = 0; r < kStepCount; ++r)
        m.ApplyStep(r, kStateOk, 0);
    return m;
}

// One case: a step applied to an all-OK model, the rows left non-blank, and the rows the returned
// changes name.
struct Transition {
    const char* what;
    int row;
    std::intptr_t state;
    Rows after;                ///< non-blank rows afterwards
    std::vector<int> changed;  ///< rows reported, in order
};

TEST(StatusModelTest, StepMessagesClearTheRowsAfterThemExceptThePerTickOks) {
    Rows all;
    for (int r = 0; r < kStepCount; ++r)
        all.emplace_back(r, kStateOk);
    // The first last+1 OK pairs, e.g. upTo(2) gives rows 0, 1 and 2, each OK.
    auto upTo = [&](int last) { return Rows(all.begin(), all.begin() + last + 1); };
    // Truncates the list to its first `row` entries and appends `row` with state s, so the prefix
    // passed in must reach at least that far.
    auto with = [](Rows rows, int row, std::intptr_t s) {
        rows.resize(static_cast<size_t>(row));
        rows.emplace_back(row, s);
        return rows;
    };
    // `changed` lists the applied row first, then each row it cleared in row order; rows outside
    // 0..kStepCount-1 give no change and no report.
    const Transition table[] = {
        {"per-tick OK on data read keeps motion set and data send",
         kStepDataRead,
         kStateOk,
         all,
         {}},
        {"per-tick OK on motion set keeps data send", kStepMotionSet, kStateOk, all, {}},
        {"a failed read clears the two rows after it",
         kStepDataRead,
         kStateFailed,
         with(upTo(kStepInitAddon), kStepDataRead, kStateFailed),
         {kStepDataRead, kStepMotionSet, kStepDataSend}},
        {"a failed motion set clears data send",
         kStepMotionSet,
         kStateFailed,
         with(upTo(kStepDataRead), kStepMotionSet, kStateFailed),
         {kStepMotionSet, kStepDataSend}},
        {"a port retry clears everything after the port row",
         kStepPortOpen,
         kStateStarted,
         with(upTo(kStepProcessStart), kStepPortOpen, kStateStarted),
         {kStepPortOpen, kStepConnect, kStepVersion, kStepSearch, kStepSupport, kStepInitAddon,
          kStepDataRead, kStepMotionSet, kStepDataSend}},
        {"the same state again is no change", kStepDataSend, kStateOk, all, {}},
        {"a row past the last changes nothing", kStepCount, kStateFailed, all, {}},
        {"a negative row changes nothing", -1, kStateFailed, all, {}},
    };
    for (const Transition& t : table) {
        // Each case starts from a fresh all-OK model so that no case sees another's clears.
        StatusModel m = Driving();
        const std::vector<RowChange> changes = m.ApplyStep(t.row, t.state, 5);
        EXPECT_EQ(Shown(m), t.after) << t.what;
        std::vector<int> rows;
        for (const RowChange& c : changes)
            rows.push_back(c.row);
        EXPECT_EQ(rows, t.changed) << t.what;
    }
}

TEST(StatusModelTest, KeepsEveryChangeWithItsCountTimeAndReason) {
    StatusModel m;
    // A first change on a blank row records the reason both in the returned change and in the row.
    auto c = m.ApplyStep(kStepPortOpen, kStateFailed, 100, "TCP 127.0.0.1:9 refused");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].before, kStateBlank);
    EXPECT_EQ(c[0].after, kStateFailed);
    EXPECT_EQ(c[0].reason, "TCP 127.0.0.1:9 refused");
    EXPECT_EQ(m.row(kStepPortOpen).reason, "TCP 127.0.0.1:9 refused");
    // The same failure again is not a change; another reason is.
    EXPECT_TRUE(m.ApplyStep(kStepPortOpen, kStateFailed, 200, "TCP 127.0.0.1:9 refused").empty());
    // The state stays NG but the reason differs, so this counts as a change.
    EXPECT_EQ(m.ApplyStep(kStepPortOpen, kStateFailed, 300, "TCP 127.0.0.1:9 timed out").size(),
              1u);
    // A new state without a reason forgets the old reason; a cleared row loses its own.
    m.ApplyStep(kStepConnect, kStateFailed, 350, "no answer");
    m.ApplyStep(kStepPortOpen, kStateOk, 400);
    EXPECT_EQ(m.row(kStepPortOpen).reason, "");
    EXPECT_EQ(m.row(kStepConnect).state, kStateBlank);
    EXPECT_EQ(m.row(kStepConnect).reason, "");
    // The changes at 100, 300 and 400 count; the repeat at 200 does not, and changedAtMs holds the
    // time of the last change.
    EXPECT_EQ(m.row(kStepPortOpen).changes, 3u);
    EXPECT_EQ(m.row(kStepPortOpen).changedAtMs, 400u);
    // Flapping: every change is counted.
    for (int i = 0; i < 50; ++i)
        m.ApplyStep(kStepDataRead, i % 2 ? kStateOk : kStateFailed, 1000 + i * 20);
    // From blank, i=0 enters NG and each later pass flips the state, so all 50 calls are changes.
    EXPECT_EQ(m.row(kStepDataRead).changes, 50u);
}

TEST(StatusModelTest, TextsOfRowsAndPortTags) {
    settings::CIniFileLang lang;
    StatusModel m;
    // comType picks the tag: 0 SER, 1 TCP, 2 ECAT, 3 MNET. The row number is right-aligned in two
    // places, a blank state shows neither a state nor a tag, and kStateFieldBusOpen+n shows n.
    const struct {
        int comType;
        int row;
        std::intptr_t state;
        const char* line;
    } table[] = {
        {1, kStepPortOpen, kStateStarted, " 3 Port open: Start [TCP]"},
        {0, kStepPortOpen, kStateFailed, " 3 Port open: NG [SER]"},
        {1, kStepPortOpen, kStateSearching, " 3 Port open: Search [TCP]"},
        {2, kStepPortOpen, kStateFieldBusOpen + 3, " 3 Port open: 3 [ECAT]"},
        {3, kStepPortOpen, kStateFieldBusOpen, " 3 Port open: 0 [MNET]"},
        {1, kStepPortOpen, kStateBlank, " 3 Port open: "},
        {1, kStepSearch, kStateFailed, " 6 Process search: Search"},
        {1, kStepVersion, VersionState('1', '0', '5'), " 5 Version: 105"},
        {1, kStepDataSend, kStateOk, "11 Data send: OK"},
    };
    for (const auto& t : table)
        EXPECT_EQ(StatusTexts(lang, t.comType).RowLine(t.row, t.state), t.line);
}

TEST(StatusModelTest, RepeatedSearchGrowsDotsToElevenCharacters) {
    settings::CIniFileLang lang;
    StatusTexts texts(lang, 0);
    StatusModel m;
    EXPECT_EQ(texts.MainText(m), u"");
    EXPECT_TRUE(m.ApplyMain(kMainSearching, u""));
    EXPECT_EQ(texts.MainText(m), u"Search");
    // Twenty more searches would add twenty dots, but the text stops at eleven characters:
    // "Search" plus five dots.
    for (int i = 0; i < 20; ++i)
        m.ApplyMain(kMainSearching, u"");
    EXPECT_EQ(texts.MainText(m), u"Search.....");
    EXPECT_FALSE(m.ApplyMain(kMainSearching, u"")) << "the dots stop growing";
    EXPECT_TRUE(m.ApplyMain(kMainGameRunning, u"F1 2020"));
    EXPECT_EQ(texts.MainText(m), u"F1 2020");
    EXPECT_FALSE(m.ApplyMain(kMainGameRunning, u"F1 2020"));
    EXPECT_TRUE(m.ApplyMain(kMainSearching, u""));
    EXPECT_EQ(texts.MainText(m), u"Search") << "a new search starts without dots";
    // An unknown main state returns false and leaves the current state as it was.
    EXPECT_FALSE(m.ApplyMain(99, u"")) << "unknown states are ignored";
    EXPECT_EQ(m.mainState(), kMainSearching);
}

TEST(StatusReasonsTest, ReasonsTravelBesideTheRowUntilOverwritten) {
    StatusReasons board;
    EXPECT_EQ(StatusReasons::Attach(&board, kStepPortOpen, ""), std::uintptr_t{kStepPortOpen})
        << "no text, no ticket: the wParam is the row as before";
    EXPECT_EQ(StatusReasons::Attach(nullptr, kStepConnect, "x"), std::uintptr_t{kStepConnect});
    // A non-empty text on a board gives a value from which Row recovers the row and Reason finds
    // the text; a bare row number finds no text.
    const std::uintptr_t first = StatusReasons::Attach(&board, kStepPortOpen, "refused");
    EXPECT_EQ(StatusReasons::Row(first), kStepPortOpen);
    EXPECT_EQ(board.Reason(first), "refused");
    EXPECT_EQ(board.Reason(kStepPortOpen), "");
    // A front end that falls far behind loses old texts, never gets a wrong one.
    std::uintptr_t last = 0;
    // kSlots further reasons reuse every slot, so the first value now finds an empty text rather
    // than another row's text.
    for (size_t i = 0; i < StatusReasons::kSlots; ++i)
        last = StatusReasons::Attach(&board, kStepDataSend, "later " + std::to_string(i));
    EXPECT_EQ(board.Reason(first), "");
    EXPECT_EQ(board.Reason(last), "later " + std::to_string(StatusReasons::kSlots - 1));
    EXPECT_EQ(StatusReasons::Row(last), kStepDataSend);
}

// ---- the coalescing feed ----------------------------------------------------------------

struct FeedRun {
    StatusModel model;
    // Interval of 1000 ms, the spacing the feed keeps between lines of one row.
    StatusFeed feed{1000};
    std::vector<StatusLine> lines;

    void Step(int row, std::intptr_t s, std::uint64_t t, std::string_view reason = {}) {
        // Take returns the lines to show now and keeps the rest until Due or Flush.
        for (StatusLine& l : feed.Take(model.ApplyStep(row, s, t, reason), t))
            lines.push_back(std::move(l));
    }
    void Tick(std::uint64_t t) {
        for (StatusLine& l : feed.Due(t))
            lines.push_back(std::move(l));
    }
    size_t LinesFor(int row) const {
        size_t n = 0;
        for (const StatusLine& l : lines)
            n += l.row == row ? 1 : 0;
        return n;
    }
};

TEST(StatusFeedTest, AFlappingRowShowsAtMostOneLinePerSecondWithCounts) {
    // A 60 Hz game read every 10 ms: the read turns NG and OK every few ticks for 5 s.
    FeedRun run;
    std::uint64_t t = 0;
    int changes = 0;
    for (; t < 5000; t += 10) {
        // The state flips at each multiple of 30 ms, every third 10 ms tick: OK at 0 and then 166
        // flips up to 4980, 167 changes in all.
        const std::intptr_t s = (t / 30) % 2 ? kStateFailed : kStateOk;
        const std::uint64_t before = run.model.row(kStepDataRead).changes;
        run.Step(kStepDataRead, s, t);
        changes += static_cast<int>(run.model.row(kStepDataRead).changes - before);
        run.Tick(t);
    }
    // One interval after the last step, whatever the feed still holds is released.
    run.Tick(t + 1000);
    EXPECT_GT(changes, 150) << "the model keeps every change";
    EXPECT_EQ(run.model.row(kStepDataRead).changes, static_cast<std::uint64_t>(changes));
    // Three lines at once, then one per second while it flaps, and a last one when it stops.
    EXPECT_GE(run.LinesFor(kStepDataRead), 7u);
    EXPECT_LE(run.LinesFor(kStepDataRead), 9u);
    std::uint64_t folded = 0;
    for (const StatusLine& l : run.lines) {
        if (l.row != kStepDataRead)
            continue;
        // A line without held changes stands for one change; a folded line stands for its held
        // changes, split between the two states it entered.
        folded += l.heldChanges + (l.heldChanges == 0 ? 1 : 0);
        if (l.heldChanges > 0) {
            ASSERT_EQ(l.entered.size(), 2u);
            EXPECT_EQ(l.entered[0].second + l.entered[1].second, l.heldChanges);
        }
    }
    // The folded counts add up to the model's count, so no change is lost or counted twice.
    EXPECT_EQ(folded, static_cast<std::uint64_t>(changes)) << "every change is in some line";
    // The rows cleared by a failed read follow the same rule.
    EXPECT_LE(run.LinesFor(kStepMotionSet), 9u);
}

TEST(StatusFeedTest, AStepAndItsOutcomeShowAtOnceFurtherChangesAtTheEndOfTheInterval) {
    FeedRun run;
    run.Step(kStepPortOpen, kStateStarted, 0);
    run.Step(kStepPortOpen, kStateFailed, 1);
    run.Step(kStepPortOpen, kStateStarted, 2);
    // The first changes on a quiet row go out at once, one line each.
    ASSERT_EQ(run.lines.size(), 3u) << "a clear, a start and its outcome show at once";
    EXPECT_FALSE(run.feed.NextDueMs()) << "nothing held: nothing to wake for";
    run.Step(kStepPortOpen, kStateFailed, 3);
    run.Step(kStepPortOpen, kStateOk, 4);
    EXPECT_EQ(run.lines.size(), 3u) << "more within the interval: held";
    // The changes at 3 and 4 are held until the interval that opened at 0 ends, at 1000.
    EXPECT_EQ(run.feed.NextDueMs(), std::optional<std::uint64_t>(1000)) << "the interval's end";
    run.Tick(999);
    EXPECT_EQ(run.lines.size(), 3u);
    run.Tick(1000);
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_FALSE(run.feed.NextDueMs());
    EXPECT_EQ(run.lines[3].state, kStateOk);
    EXPECT_EQ(run.lines[3].heldChanges, 2u);
    // One folded line: the last state OK, two held changes (NG and OK), held from 3 to 1000, i.e.
    // 997 ms.
    EXPECT_EQ(run.lines[3].heldForMs, 997u);
    // Another row is not held by this one.
    run.Step(kStepDataSend, kStateOk, 1001);
    EXPECT_EQ(run.lines.size(), 5u);
    // Right after a folded line the row is still held (the data-send row it clears is not)...
    run.Step(kStepPortOpen, kStateStarted, 1500);
    ASSERT_EQ(run.lines.size(), 6u);
    EXPECT_EQ(run.lines[5].row, kStepDataSend);
    // ... and what is held comes out when the front end closes.
    const std::vector<StatusLine> rest = run.feed.Flush(1600);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].state, kStateStarted);
    settings::CIniFileLang lang;
    EXPECT_EQ(StatusLineText(StatusTexts(lang, 1), rest[0]), " 3 Port open: Start [TCP]")
        << "one late change has no counts";
    EXPECT_EQ(StatusLineText(StatusTexts(lang, 1), run.lines[3]),
              " 3 Port open: OK [TCP] (2 changes in 1.0 s: NG [TCP] 1, OK [TCP] 1)");
    // After a quiet interval a change shows at once again.
    run.Step(kStepPortOpen, kStateOk, 2600);
    // Nothing of this row has been shown since the flush at 1600, so the change at 2600 goes out
    // at once, unfolded.
    ASSERT_EQ(run.lines.size(), 7u);
    EXPECT_EQ(run.lines[6].heldChanges, 0u);
}

TEST(StatusFeedTest, AReasonIsShownOncePerChangeNotPerRetry) {
    settings::CIniFileLang lang;
    StatusTexts texts(lang, 1);
    FeedRun run;
    // The port is retried every 2.5 s and fails the same way each time.
    for (std::uint64_t t = 0; t < 10000; t += 2500) {
        // Each retry enters Start and then NG with the same reason in the same millisecond.
        run.Step(kStepPortOpen, kStateStarted, t);
        run.Step(kStepPortOpen, kStateFailed, t, "connection refused by 127.0.0.1:9");
        run.Tick(t + 1000);
    }
    std::vector<std::string> withReason;
    for (const StatusLine& l : run.lines) {
        if (!l.reason.empty())
            withReason.push_back(StatusLineText(texts, l));
    }
    // Only the first NG line carries the text; later NGs with the same text show none.
    ASSERT_EQ(withReason.size(), 1u);
    EXPECT_EQ(withReason[0], " 3 Port open: NG [TCP] - connection refused by 127.0.0.1:9");
    // Another reason is news; so is the old one again after the port was open.
    run.Step(kStepPortOpen, kStateFailed, 20000, "no route to 127.0.0.1:9");
    run.Step(kStepPortOpen, kStateOk, 30000);
    run.Step(kStepPortOpen, kStateFailed, 40000, "connection refused by 127.0.0.1:9");
    ASSERT_EQ(run.lines.size() >= 3, true);
    // The last three lines are the new reason, the OK, and the old reason shown again after the
    // OK.
    EXPECT_EQ(StatusLineText(texts, run.lines[run.lines.size() - 3]),
              " 3 Port open: NG [TCP] - no route to 127.0.0.1:9");
    EXPECT_EQ(StatusLineText(texts, run.lines.back()),
              " 3 Port open: NG [TCP] - connection refused by 127.0.0.1:9");
}

}  // namespace
}  // namespace core
