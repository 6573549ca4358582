#include "status_view.h"

#include <gtest/gtest.h>

#include "core/status_messages.h"

namespace console {
namespace {

using namespace core;

TEST(StatusViewTest, RowsFollowTheStatusTabRules) {
    settings::CIniFileLang lang;
    StatusView v(lang, 1);
    auto lines = v.ApplyStep(kStepPortOpen, kStateStarted);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " 3 Port open: Start [TCP]");
    // Per-tick OKs on rows 8-10 keep each other and print nothing new.
    v.ApplyStep(kStepDataRead, kStateOk);
    v.ApplyStep(kStepMotionSet, kStateOk);
    v.ApplyStep(kStepDataSend, kStateOk);
    EXPECT_TRUE(v.ApplyStep(kStepDataRead, kStateOk).empty());
    EXPECT_TRUE(v.ApplyStep(kStepMotionSet, kStateOk).empty());
    EXPECT_EQ(v.state(kStepDataSend), kStateOk);
    // A failed read clears rows 9 and 10.
    lines = v.ApplyStep(kStepDataRead, kStateFailed);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(v.state(kStepDataSend), 0);
    // Row 5 failed means still searching; a row above 10 is ignored.
    lines = v.ApplyStep(kStepSearch, kStateFailed);
    EXPECT_EQ(lines[0], " 6 Process search: Search");
    EXPECT_TRUE(v.ApplyStep(11, kStateOk).empty());
    lines = v.ApplyStep(kStepVersion, VersionState('1', '0', '5'));
    EXPECT_EQ(lines[0], " 5 Version: 105");
}

TEST(StatusViewTest, FieldBusPortRowShowsSlaveCount) {
    settings::CIniFileLang lang;
    StatusView v(lang, 2);
    EXPECT_EQ(v.ApplyStep(kStepPortOpen, kStateFieldBusOpen + 3)[0], " 3 Port open: 3 [ECAT]");
}

TEST(StatusViewTest, RepeatedSearchGrowsDotsToElevenCharacters) {
    settings::CIniFileLang lang;
    StatusView v(lang, 0);
    EXPECT_EQ(v.ApplyMain(kMainSearching, u""), "Search");
    for (int i = 0; i < 10; ++i)
        v.ApplyMain(kMainSearching, u"");
    EXPECT_EQ(v.mainLine(), u"Search.....");
    EXPECT_EQ(v.ApplyMain(kMainSearching, u""), "");
    EXPECT_EQ(v.ApplyMain(kMainGameRunning, u"F1 2020"), "F1 2020");
    EXPECT_EQ(v.ApplyMain(kMainGameRunning, u"F1 2020"), "");
}

}  // namespace
}  // namespace console
