// Who may drive the rig: one holder at a time, shutdown for good, and nothing a holder sends
// gets through an engaged stop.
#include "core/drive_hold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

TEST(DriveHold, OneHolderAtATimeAndShutdownForGood) {
    EmergencyStop stop;
    DriveHold hold(stop, &stop);
    std::vector<DriveHolder> told;
    hold.SetListener([&](DriveHolder h) { told.push_back(h); });
    EXPECT_EQ(hold.runMayDrive().load(), 1);
    ASSERT_TRUE(hold.Take(DriveHolder::kSettingDialog));
    EXPECT_EQ(hold.runMayDrive().load(), 0);
    EXPECT_FALSE(hold.Take(DriveHolder::kFirmwareUpdater));
    EXPECT_FALSE(hold.Give(DriveHolder::kFirmwareUpdater)) << "only the holder gives it back";
    EXPECT_TRUE(hold.Give(DriveHolder::kSettingDialog));
    EXPECT_EQ(hold.runMayDrive().load(), 1);

    // Shutdown takes it from a holder and keeps it.
    ASSERT_TRUE(hold.Take(DriveHolder::kSettingDialog));
    EXPECT_TRUE(hold.Take(DriveHolder::kShutdown));
    EXPECT_FALSE(hold.Give(DriveHolder::kSettingDialog));
    EXPECT_FALSE(hold.Give(DriveHolder::kShutdown));
    EXPECT_FALSE(hold.Take(DriveHolder::kSettingDialog));
    EXPECT_TRUE(hold.shutDown());
    EXPECT_EQ(hold.runMayDrive().load(), 0);
    EXPECT_EQ(told,
              (std::vector<DriveHolder>{DriveHolder::kSettingDialog, DriveHolder::kNone,
                                        DriveHolder::kSettingDialog, DriveHolder::kShutdown}));
}

TEST(DriveHold, NothingGoesOutWhileStoppedOrWithoutTheHold) {
    EmergencyStop stop;
    DriveHold hold(stop, &stop);
    std::vector<std::string> refusals;
    hold.SetRefusal([&](const std::string& why) { refusals.push_back(why); });
    int sent = 0;
    const auto send = [&] { ++sent; };

    EXPECT_FALSE(hold.Send(DriveHolder::kSettingDialog, send)) << "the run has the rig";
    ASSERT_TRUE(hold.Take(DriveHolder::kSettingDialog));
    EXPECT_TRUE(hold.Send(DriveHolder::kSettingDialog, send));
    EXPECT_EQ(sent, 1);

    stop.Engage("test");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(hold.Send(DriveHolder::kSettingDialog, send));
    EXPECT_EQ(sent, 1);
    stop.Park("test");  // a park is a stop too
    EXPECT_FALSE(hold.Send(DriveHolder::kSettingDialog, send));
    stop.Release("test");
    EXPECT_TRUE(hold.Send(DriveHolder::kSettingDialog, send));
    EXPECT_EQ(sent, 2);
    // One notice per occasion, not one per refused command.
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_NE(refusals[1].find("emergency stop"), std::string::npos) << refusals[1];

    // A stop engaged while a command goes out: the run is asked for its return once more, so
    // the return comes after that command.
    const std::uint32_t before = stop.generation();
    EXPECT_TRUE(hold.Send(DriveHolder::kSettingDialog, [&] { stop.Engage("key"); }));
    EXPECT_EQ(stop.generation(), before + 2);

    hold.Take(DriveHolder::kShutdown);
    stop.Release("test");
    EXPECT_FALSE(hold.Send(DriveHolder::kSettingDialog, send));
    EXPECT_EQ(sent, 2);
}

}  // namespace
}  // namespace core
