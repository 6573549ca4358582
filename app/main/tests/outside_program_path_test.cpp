// Which names from Setting.ini may start an outside program: plain file names of the program
// folder only.
#include <gtest/gtest.h>

#include <string>

#include "core/status_messages.h"
#include "window_rules.h"

namespace {

// Dots and hyphens inside a name are allowed, as in "fw.flash-0"; the result's parent is the
// program folder and why stays empty.
TEST(OutsideProgramPathTest, PlainFileNamesBecomeProgramFolderPaths) {
    for (const char16_t* name : {u"fwflash0", u"plugsetup", u"fw.flash-0", u"a.b"}) {
        std::string why;
        auto path = rigwin::OutsideProgramPath("/opt/rig", name, &why);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->parent_path(), "/opt/rig");
        EXPECT_TRUE(why.empty());
    }
}

// Refused are empty names, absolute paths, either separator, "." and "..", ".." inside a name as
// in "a..b", control characters and a trailing slash; each refusal must fill why.
TEST(OutsideProgramPathTest, AnythingElseIsRefusedWithAReason) {
    for (const char16_t* name : {u"", u"/bin/sh", u"sub/fwflash0", u"sub\\fwflash0", u"..",
                                 u"../fwflash0", u"a..b", u".", u"fw\nflash", u"fwflash0/"}) {
        std::string why;
        EXPECT_FALSE(rigwin::OutsideProgramPath("/opt/rig", name, &why).has_value());
        EXPECT_FALSE(why.empty());
    }
}

// Messages in the first list need the controller link; state, step, show and vehicle messages do
// not.
TEST(OutsideProgramPathTest, OnlyLinkCommandsAreHeldBackDuringAnUpdate) {
    using namespace core;
    for (std::uint32_t msg : {WM_RIG_COM_SETTING, WM_RIG_RECONNECT, WM_RIG_ACTUATOR_SETTING,
                              WM_RIG_FW_UPDATE, WM_RIG_HOOK_KEY})
        EXPECT_TRUE(rigwin::NeedsControllerLink(msg));
    for (std::uint32_t msg : {WM_RIG_MAIN_STATE, WM_RIG_STEP_STATE, WM_RIG_SHOW, WM_RIG_VEHICLE})
        EXPECT_FALSE(rigwin::NeedsControllerLink(msg));
}

}  // namespace
