/*
 * Checks that StatusView prints step rows as they change, folds a flapping row into one summary
 * line once its second ends, and returns the main line only when its text changes.
 */
#include "status_view.h"

#include <gtest/gtest.h>

#include "core/status_messages.h"

namespace console {
namespace {

using namespace core;

TEST(StatusViewTest, PrintsChangesAndFoldsAFlappingRow) {
    settings::CIniFileLang lang;
    StatusView v(lang, 1);
    auto lines = v.ApplyStep(kStepPortOpen, kStateStarted, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " 3 Port open: Start [TCP]");
    EXPECT_EQ(v.ApplyStep(kStepDataRead, kStateOk, 0)[0], " 9 Data read: OK");
    EXPECT_EQ(v.ApplyStep(kStepDataRead, kStateFailed, 5)[0], " 9 Data read: NG");
    EXPECT_EQ(v.ApplyStep(kStepDataRead, kStateOk, 6)[0], " 9 Data read: OK");
    // Flapping within a second: nothing more until the second is over.
    for (std::uint64_t t = 10; t < 500; t += 10)
        EXPECT_TRUE(v.ApplyStep(kStepDataRead, t % 20 ? kStateFailed : kStateOk, t).empty());
    // The loop makes 49 changes from 10 to 490 ms: odd tens fail (NG 25) and even tens pass (OK
    // 24). The summary falls due at 1000, not 999.
    EXPECT_TRUE(v.Due(999).empty());
    lines = v.Due(1000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " 9 Data read: NG (49 changes in 1.0 s: NG 25, OK 24)");
}

TEST(StatusViewTest, MainLineOnlyWhenItsTextChanges) {
    settings::CIniFileLang lang;
    StatusView v(lang, 0);
    EXPECT_EQ(v.ApplyMain(kMainSearching, u""), "Search");
    EXPECT_EQ(v.ApplyMain(kMainSearching, u""), "Search.");
    for (int i = 0; i < 10; ++i)
        v.ApplyMain(kMainSearching, u"");
    // An empty result means the text is unchanged, so there is nothing to print.
    EXPECT_EQ(v.ApplyMain(kMainSearching, u""), "");
    EXPECT_EQ(v.ApplyMain(kMainGameRunning, u"F1 2020"), "F1 2020");
    // Only the text is compared, so a new state with the same title yields nothing.
    EXPECT_EQ(v.ApplyMain(kMainGameTitle, u"F1 2020"), "") << "same text, another state";
}

}  // namespace
}  // namespace console
