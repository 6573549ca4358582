// The motion library's own parts: its settings (the game section over its factory values) and
// the sample it hands to the engine for a record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gt_motion_session.h"
#include "gt_motion_settings.h"
#include "settings/ini_file_motion.h"
#include "settings/serial_baud.h"

namespace {

namespace fs = std::filesystem;

TEST(GtMotionSettings, GameSectionOverFactoryValues) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("gtlink_motion_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    const tagSETTING_DATA factory = gtmotion::FactoryGameSetting();
    gtmotion::MotionSettings s = gtmotion::LoadMotionSettings(dir);  // no file at all
    EXPECT_EQ(s.game.body.BODY_RATE_FR, factory.body.BODY_RATE_FR);
    EXPECT_EQ(s.game.game.GAME_SAMPLING, 16);
    EXPECT_EQ(s.com.TYPE, kComTypeSerial);

    // A section holding one key: that key counts, every other one keeps its factory value.
    std::ofstream(dir / "Setting.ini") << "[gtlink]\nCHAIR_AVG=7\n[forza]\nBODY_AVG=9\n";
    s = gtmotion::LoadMotionSettings(dir);
    EXPECT_EQ(s.game.chair.CHAIR_AVG, 7);
    EXPECT_EQ(s.game.body.BODY_AVG, factory.body.BODY_AVG);  // another game's section
    EXPECT_EQ(s.game.body.BODY_RATE_FR, factory.body.BODY_RATE_FR);

    // Values saved by the settings code the control program uses are read back.
    tagSETTING_DATA tuned = factory;
    tuned.body.BODY_RATE_FR = 3.5;
    settings::CIniFileSetting file;
    ASSERT_EQ(file.BuildPath(dir), 1);
    ASSERT_EQ(file.Save(gtmotion::kGameSection, tuned), 1);
    s = gtmotion::LoadMotionSettings(dir);
    EXPECT_EQ(s.game.body.BODY_RATE_FR, 3.5);
    fs::remove_all(dir);
}

TEST(GtMotionSettings, RecordBecomesTheEnginesSample) {
    GtMotionRecord r{};
    r.localVelocity[0] = 1.0;
    r.localVelocity[1] = 2.0;
    r.localVelocity[2] = 30.0;  // forward
    r.localAcceleration[2] = 4.0;
    r.roll = 0.1;
    r.pitch = 0.2;
    r.yaw = 0.3;
    r.speedKmh = 108.0;
    r.gear = 4;
    const PhysicsData d = gtmotion::ToPhysicsData(r);
    EXPECT_EQ(d.motion.localVelX, 1.0);
    EXPECT_EQ(d.motion.localVelY, -2.0);
    EXPECT_EQ(d.motion.localVelZ, -30.0);  // the engine's forward is negative
    EXPECT_EQ(d.motion.gZ, -4.0);
    EXPECT_EQ(d.motion.roll, 0.1);
    EXPECT_EQ(d.motion.pitch, 0.2);
    EXPECT_EQ(d.motion.yaw, 0.3);
    EXPECT_EQ(d.motion.wheelRotFL, kPhysicsValueMissing);
    EXPECT_EQ(d.status.speed, 108.0);
    EXPECT_EQ(d.status.gear, 4);
    EXPECT_EQ(d.status.name[0], u'G');
}

}  // namespace

namespace {

// The ramp after a rest starts at the engine's return move on every group and ends at the
// settings' own moves; a setting slower than the return move is never sped up.
TEST(GtMotionRamp, FromTheReturnMoveToTheSettingsOwn) {
    tagSETTING_DATA own = gtmotion::FactoryGameSetting();
    own.bodyBase.BODYBASE_R_AMSD_SPEED = 10;  // slower than the return move
    struct Case {
        double fraction;
        int bodySpeed, bodyAccel, seatSpeed, seat2Speed, baseFrontSpeed, baseRearSpeed;
    };
    const int bs = own.body.BODY_AMSD_SPEED, ba = own.body.BODY_AMSD_ACCEL;
    const int ss = own.chair.CHAIR_AMSD_SPEED, s2 = own.chair.CHAIR_AMSD2_SPEED;
    const int fs = own.bodyBase.BODYBASE_F_AMSD_SPEED;
    for (const Case& c : {
             Case{0.0, 30, 200, 30, 30, 30, 10},
             Case{0.2, 30 + (bs - 30) / 5, 200 + (ba - 200) / 5, 30 + (ss - 30) / 5,
                  30 + (s2 - 30) / 5, 30 + (fs - 30) / 5, 10},
             Case{1.0, bs, ba, ss, s2, fs, 10},
             Case{7.0, bs, ba, ss, s2, fs, 10},  // past the end: the own moves
         }) {
        const tagSETTING_DATA r = gtmotion::RampedSetting(own, c.fraction);
        EXPECT_EQ(r.body.BODY_AMSD_SPEED, c.bodySpeed) << c.fraction;
        EXPECT_EQ(r.body.BODY_AMSD_ACCEL, c.bodyAccel) << c.fraction;
        EXPECT_EQ(r.body.BODY_AMSD_SLOWDOWN, c.bodyAccel) << c.fraction;
        EXPECT_EQ(r.chair.CHAIR_AMSD_SPEED, c.seatSpeed) << c.fraction;
        EXPECT_EQ(r.chair.CHAIR_AMSD2_SPEED, c.seat2Speed) << c.fraction;
        EXPECT_EQ(r.bodyBase.BODYBASE_F_AMSD_SPEED, c.baseFrontSpeed) << c.fraction;
        EXPECT_EQ(r.bodyBase.BODYBASE_R_AMSD_SPEED, c.baseRearSpeed) << c.fraction;
        // Nothing but the moves changes.
        EXPECT_EQ(r.body.BODY_RATE_FR, own.body.BODY_RATE_FR);
        EXPECT_EQ(r.chair.CHAIR_AVG, own.chair.CHAIR_AVG);
    }
}

// The serial rates tried in turn, as the control program alternates them.
TEST(SerialBaudOrder, ConfiguredRateThenTheFastOne) {
    struct Case {
        int configured;
        std::size_t count;
        int first, second;
    };
    for (const Case& c : {Case{0, 2, 250000, 1000000}, Case{250000, 2, 250000, 1000000},
                          Case{1000000, 1, 1000000, 0}, Case{115200, 2, 115200, 1000000}}) {
        const settings::SerialBaudAttempts a = settings::SerialBaudOrder(c.configured);
        EXPECT_EQ(a.count, c.count) << c.configured;
        EXPECT_EQ(a.rate[0], c.first) << c.configured;
        if (c.count == 2) {
            EXPECT_EQ(a.rate[1], c.second) << c.configured;
        }
    }
}

}  // namespace
