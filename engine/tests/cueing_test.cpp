#include "cueing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "cueing_test_support.h"
#include "platform/clock.h"

namespace engine {
namespace {

using testing::CommandRecorder;
using testing::MakeActuatorSetting;

class CueingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetClockForTesting(&clock_);
        body_.BODY_AVG = 1;
        chair_.CHAIR_AVG = 1;
    }
    void TearDown() override { platform::SetClockForTesting(nullptr); }

    void UseLayout(int type) {
        ActuatorSetting s = MakeActuatorSetting(type);
        ASSERT_EQ(cueing_.SetActuatorSetting(&s), 0);
    }
    void ApplySettings() { ASSERT_EQ(cueing_.SetState(&body_, &chair_, &base_, &shift_), 0); }
    int Step(const MotionBlock& m, const VehicleStatus* status = nullptr,
             double* slipOut = nullptr) {
        rec_.commands.clear();
        return cueing_.Step(&m, status, &board_, 0, slipOut, rec_);
    }
    // Feeds @p m until the start-up gate opens; returns the result of the first step that ran.
    int WarmUp(const MotionBlock& m, const VehicleStatus* status = nullptr) {
        for (int i = 0; i < 49; ++i) {
            EXPECT_EQ(Step(m, status), -1) << "step " << i;
        }
        return Step(m, status);
    }
    int TargetOf(int slot) const {
        const auto* c = rec_.Find(slot);
        return c != nullptr ? c->target.position : -99999;
    }

    platform::ManualClock clock_{1000};
    MotionCueing cueing_;
    CommandRecorder rec_{cueing_};
    BodySetting body_{};
    ChairSetting chair_{};
    BodyBaseSetting base_{};
    ShiftShockSetting shift_{};
    BoardInfo board_{};
};

// A car driving forward at @p speed m/s with slip angle @p slip (rad).
MotionBlock Driving(double speed, double slip, double yaw = 0.0) {
    MotionBlock m{};
    m.localVelZ = -speed * std::cos(slip);
    m.localVelX = -speed * std::sin(slip);
    m.yaw = yaw;
    return m;
}

TEST_F(CueingTest, StartUpGateAndRingReinitialisation) {
    UseLayout(2);
    const MotionBlock m{};
    EXPECT_EQ(Step(m), -1);  // no settings yet: the rings have no storage
    body_.BODY_AVG = 10;
    chair_.CHAIR_AVG = 10;
    ApplySettings();
    // The refused step above pushed nothing past the body ring: fifty more are needed.
    for (int i = 0; i < 49; ++i) {
        ASSERT_EQ(Step(m), -1) << i;
        EXPECT_TRUE(rec_.commands.empty());
    }
    EXPECT_EQ(Step(m), 0);
    EXPECT_FALSE(rec_.commands.empty());

    body_.BODY_AVG = 20;
    ApplySettings();
    for (int i = 0; i < 19; ++i) {
        ASSERT_EQ(Step(m), -1) << i;
    }
    EXPECT_EQ(Step(m), 0);

    // Same windows again: no reset.
    ApplySettings();
    EXPECT_EQ(Step(m), 0);
}

TEST_F(CueingTest, RefusedAndFailedSteps) {
    const MotionBlock m{};
    EXPECT_EQ(cueing_.Step(nullptr, nullptr, &board_, 0, nullptr, rec_), -1);
    EXPECT_EQ(cueing_.Step(&m, nullptr, nullptr, 0, nullptr, rec_), -1);
    ApplySettings();
    EXPECT_EQ(WarmUp(m), 2);  // no actuator setting
    UseLayout(2);
    EXPECT_EQ(Step(m), 0);
    rec_.result = -1;  // the first command fails: the stage stops there
    EXPECT_EQ(Step(m), 2);
    EXPECT_EQ(rec_.commands.size(), 1u);
    EXPECT_EQ(cueing_.SetState(nullptr, &chair_, &base_, &shift_), -1);
}

TEST_F(CueingTest, SlipAndSlide) {
    UseLayout(2);
    chair_.CHAIR_SLIDE_S = 0.05;
    ApplySettings();
    struct Case {
        const char* name;
        double speed, slip, yawStep;
        double slide, effectSlip, slipOut;
    } cases[] = {
        {"positive slip", 20, 0.2, 0, 0.15, 0.2, 0.2},
        {"negative slip", 20, -0.2, 0, -0.15, -0.2, -0.2},
        {"inside dead band", 20, 0.04, 0, 0, 0.04, 0.04},
        {"counter-steer", 20, 0.2, -0.01, 0, -0.2, 0},
        {"too slow", 5, 0.2, 0, 0, 0, 0.2},
    };
    for (const auto& c : cases) {
        MotionCueing fresh;
        CommandRecorder rec(fresh);
        ActuatorSetting s = MakeActuatorSetting(2);
        fresh.SetActuatorSetting(&s);
        fresh.SetState(&body_, &chair_, &base_, &shift_);
        double slipOut = 123.0;
        for (int i = 0; i < 60; ++i) {
            const MotionBlock m = Driving(c.speed, c.slip, i * c.yawStep);
            fresh.Step(&m, nullptr, &board_, 0, &slipOut, rec);
        }
        EXPECT_NEAR(fresh.previousEffect().slideAmount, c.slide, 1e-9) << c.name;
        EXPECT_NEAR(fresh.previousEffect().slipAngle, c.effectSlip, 1e-9) << c.name;
        EXPECT_NEAR(fresh.previousEffect().slideAmountCopy, c.slide, 1e-9) << c.name;
        EXPECT_NEAR(slipOut, c.slipOut, 1e-9) << c.name;
    }
    // Reversing: no slide, no effect slip, but the slip is still reported.
    MotionBlock back = Driving(20, 0.2);
    back.localVelZ = -back.localVelZ;
    double slipOut = 0;
    WarmUp(back);
    ASSERT_EQ(Step(back, nullptr, &slipOut), 0);
    EXPECT_EQ(cueing_.previousEffect().slideAmount, 0.0);
    EXPECT_EQ(cueing_.previousEffect().slipAngle, 0.0);
    EXPECT_NEAR(slipOut, std::atan2(-back.localVelX, -back.localVelZ), 1e-12);
}

TEST_F(CueingTest, SeatStageRulesOnTypeTwo) {
    ActuatorSetting s = MakeActuatorSetting(2);
    s.slot[12].INF_REVERSE = 1;
    s.slot[13].INF_REVERSE = 1;
    ASSERT_EQ(cueing_.SetActuatorSetting(&s), 0);
    chair_.CHAIR_MODE = 1;
    chair_.CHAIR_SLIDE_S = 0.05;
    chair_.CHAIR_RATE_R_R = 1.0;
    chair_.CHAIR_RATE_R_F = 0.1;
    chair_.CHAIR_RATE_RL = 1.0;
    chair_.CHAIR_AMSD_SPEED = 11;
    chair_.CHAIR_AMSD2_SPEED = 22;
    ApplySettings();
    MotionBlock m = Driving(20, 0.2);
    m.gX = 3.0;  // Ls = 60
    ASSERT_EQ(WarmUp(m), 0);
    EXPECT_EQ(TargetOf(11), 560);
    EXPECT_EQ(TargetOf(12), 560);   // -Ls, reversed
    EXPECT_EQ(TargetOf(13), 1000);  // -Rs = -600, reversed, clamped to min(500, 1000-500)
    EXPECT_EQ(TargetOf(14), 420);   // -Fs = -80
    EXPECT_EQ(rec_.Find(11)->move.speed, 11);
    EXPECT_EQ(rec_.Find(14)->move.speed, 22);
    EXPECT_EQ(rec_.Slots(), (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST_F(CueingTest, LockFlagsAtHundredKmh) {
    UseLayout(2);
    body_.BODY_EFFECT = 1;
    ApplySettings();
    MotionBlock m{};
    m.localVelZ = -100.0 / 3.6;
    m.gZ = -1.0;
    const double perKmh = 1.0 / (0.32 * 3.6);
    m.wheelRotFL = m.wheelRotFR = 90.0 * perKmh;
    m.wheelRotRL = m.wheelRotRR = 60.0 * perKmh;
    ASSERT_EQ(WarmUp(m), 0);
    const auto& flags = cueing_.previousEffect().lockVibration;
    for (int slot : {1, 2, 5, 6, 7, 8, 11, 12, 15, 16, 31, 32}) {
        EXPECT_EQ(flags[slot], 1) << slot;
    }
    for (int slot : {3, 4, 9, 10, 17, 18}) {
        EXPECT_EQ(flags[slot], 0) << slot;
    }
    EXPECT_EQ(rec_.Find(7)->target.vibration, 1);
    EXPECT_EQ(rec_.Find(7)->target.period, 100);
    EXPECT_EQ(rec_.Find(9)->target.vibration, 0);
    EXPECT_EQ(rec_.Find(11)->target.vibration, 0);  // seat effect is off

    // All four rotations missing: nothing flagged, whatever the speeds.
    m.wheelRotFL = m.wheelRotFR = m.wheelRotRL = m.wheelRotRR = -1.0;
    ASSERT_EQ(Step(m), 0);
    for (int slot = 0; slot < kActuatorSlotCount; ++slot) {
        EXPECT_EQ(cueing_.previousEffect().lockVibration[slot], 0) << slot;
    }
    // One slow wheel at speed: only that wheel's slots.
    m.wheelRotFL = m.wheelRotFR = m.wheelRotRR = 100.0 * perKmh;
    m.wheelRotRL = 10.0 * perKmh;
    m.gZ = 0.0;
    ASSERT_EQ(Step(m), 0);
    EXPECT_EQ(cueing_.previousEffect().lockVibration[9], 1);
    EXPECT_EQ(cueing_.previousEffect().lockVibration[7], 0);
}

TEST_F(CueingTest, BodyOffsetsByMode) {
    UseLayout(3);
    body_.BODY_MODE = 1;
    body_.BODY_RATE_FL = 1.0;
    body_.BODY_RATE_FR = 1.0;
    body_.BODY_RATE_UD = 1.0;
    ApplySettings();
    MotionBlock m{};
    m.gX = 2.0;         // Tf = Tr = 20
    m.gZ = -3.0;        // P = 30
    m.heaveFL = 0.004;  // Hfl = 4
    m.heaveRL = 0.001;  // Hrl = 1
    ASSERT_EQ(WarmUp(m), 0);
    EXPECT_EQ(TargetOf(15), 500 + 20 + 30 - 4);
    EXPECT_EQ(TargetOf(16), 500 - 20 + 30);
    EXPECT_EQ(TargetOf(17), 500 + 20 - 30 - 1);
    EXPECT_EQ(TargetOf(18), 500 - 20 - 30);
    EXPECT_EQ(TargetOf(19), 500 + 30 - 4);
    EXPECT_EQ(TargetOf(20), 500 - 30 - 1);

    // An offset of -600 on a centre of 500 gives 0, not -100.
    m = MotionBlock{};
    m.gX = -60.0;
    ASSERT_EQ(Step(m), 0);
    EXPECT_EQ(TargetOf(15), 0);
    EXPECT_EQ(TargetOf(16), 1100);  // the command's clamps handle the top end

    // Roll and pitch: geometry of the type's own index.
    body_.BODY_MODE = 2;
    body_.BODY_RATE_UD = 0.0;
    ApplySettings();
    m = MotionBlock{};
    m.roll = 0.1;
    m.pitch = -0.05;
    ASSERT_EQ(Step(m), 0);
    const int tf = static_cast<int>(1000 * std::tan(0.1) * 0.5 * 100 * 0.1);
    const int tr = static_cast<int>(1200 * std::tan(0.1) * 0.5 * 100 * 0.1);
    const int p = static_cast<int>(std::tan(-0.05) * 2000 * 0.5 * 100 * 0.1);
    EXPECT_EQ(TargetOf(15), 500 + tf + p);
    EXPECT_EQ(TargetOf(18), 500 - tr - p);
}

TEST_F(CueingTest, TypeFiveWithBodyModeTwoDrivesOnlyTheSeat) {
    UseLayout(5);
    body_.BODY_MODE = 2;
    chair_.CHAIR_MODE = 1;
    chair_.CHAIR_RATE_FB = 1.0;
    ApplySettings();
    MotionBlock m{};
    m.roll = 0.3;
    m.gZ = 2.0;  // Ps = 40
    ASSERT_EQ(WarmUp(m), 0);
    EXPECT_EQ(rec_.Slots(), (std::vector<int>{31, 32}));
    EXPECT_EQ(TargetOf(31), 540);
    EXPECT_EQ(TargetOf(32), 540);
}

// Body roll of a layout-2 rig: slot 7 follows the roll, at most `limit` counts per second.
TEST_F(CueingTest, SlewLimitBoundsEveryTelemetryMove) {
    EXPECT_EQ(cueing_.slewLimit(), 0);  // a new object does not limit
    UseLayout(2);
    ActuatorSetting layout = MakeActuatorSetting(2);
    layout.slot[8].INF_REVERSE = 1;  // over the stroke, a reversed slot goes to 0
    ASSERT_EQ(cueing_.SetActuatorSetting(&layout), 0);
    body_.BODY_MODE = 2;
    body_.BODY_RATE_FL = 1.0;
    ApplySettings();
    cueing_.SetSlewLimit(2000);  // 20 counts per 10 ms
    MotionBlock level{};
    ASSERT_EQ(WarmUp(level), 0);  // the first step starts at the centres, where level is
    ASSERT_EQ(TargetOf(7), 500);
    ASSERT_EQ(TargetOf(8), 500);

    MotionBlock rolled{};
    rolled.roll = 1.2;  // far over the stroke on both sides of the rig
    struct Case {
        const char* name;
        std::uint64_t gapMs;
        int maxMove;
    } cases[] = {
        {"10 ms", 10, 20},
        {"same millisecond counts as 1 ms", 0, 2},
        {"a long pause is a stall: one short tick, not 100 ms", 5000, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before7 = TargetOf(7);
        const int before8 = TargetOf(8);
        clock_.Advance(c.gapMs);
        ASSERT_EQ(Step(rolled), 0);
        EXPECT_EQ(std::abs(TargetOf(7) - before7), c.maxMove);
        EXPECT_EQ(std::abs(TargetOf(8) - before8), c.maxMove);
    }
    // Held long enough, the targets reach what the command would send without the limit: the
    // stroke on one side and, for the reversed slot, 0 - approached step by step, not jumped to.
    int previous8 = TargetOf(8);
    for (int i = 0; i < 40; ++i) {
        clock_.Advance(10);
        ASSERT_EQ(Step(rolled), 0);
        EXPECT_LE(std::abs(TargetOf(8) - previous8), 20);
        previous8 = TargetOf(8);
    }
    const int side7 = TargetOf(7);
    EXPECT_TRUE(side7 == 0 || side7 == 1000) << side7;
    EXPECT_EQ(TargetOf(8), 0);

    // The return to centre is not limited, and later moves start from the centre.
    rec_.commands.clear();
    ASSERT_EQ(cueing_.SendDefaultPositions(&board_, 0, rec_), 0);
    EXPECT_EQ(TargetOf(7), 500);
    clock_.Advance(10);
    ASSERT_EQ(Step(rolled), 0);
    EXPECT_EQ(std::abs(TargetOf(7) - 500), 20);

    cueing_.SetSlewLimit(0);
    ASSERT_EQ(Step(rolled), 0);
    // The raw target again, beyond the stroke: the command clamps it.
    if (side7 == 0) {
        EXPECT_EQ(TargetOf(7), 0);
    } else {
        EXPECT_GT(TargetOf(7), 1000);
    }
}

// Whatever left an axis at rest - the return to centre, a park by direct axis commands, a
// stall of the steps - the next telemetry steps start where the link last sent it and close
// the distance slowly, with the return's slow move, then hand over to the telemetry's own
// targets and move.
TEST_F(CueingTest, EveryRestRampsOutOfWhereTheAxisWasLastSent) {
    UseLayout(2);
    body_.BODY_MODE = 2;
    body_.BODY_RATE_FL = 1.0;
    body_.BODY_AMSD_SPEED = 125;
    body_.BODY_AMSD_ACCEL = 1500;
    body_.BODY_AMSD_SLOWDOWN = 1500;
    ApplySettings();
    cueing_.SetSlewLimit(kDefaultSlewLimit);  // 500 counts in 10 ms: the ramp's 25 binds
    MotionBlock level{};
    MotionBlock rolled{};
    rolled.roll = 1.2;  // slots 7 and 8 (axes 8 and 1) to opposite stroke ends
    ASSERT_EQ(WarmUp(level), 0);
    clock_.Advance(10);
    ASSERT_EQ(Step(rolled), 0);
    const int end7 = TargetOf(7);
    const int end8 = TargetOf(8);
    ASSERT_EQ(std::abs(end7 - end8), 1000) << "following: the ends at once";
    ASSERT_EQ(rec_.Find(7)->move.speed, 125);

    constexpr int kRamp = MotionCueing::kRampInCountsPerSecond / 100;  // per 10 ms step
    struct Rest {
        const char* name;
        std::function<void()> make;
        int from7, from8;  // where the rest left the axes
        const MotionBlock& drive;
        int to7, to8;  // the drive's targets
    };
    const Rest rests[] = {
        {"return to centre", [&] { ASSERT_EQ(cueing_.SendDefaultPositions(&board_, 0, rec_), 0); },
         500, 500, rolled, end7, end8},
        {"parked at 0 by axis commands", [&] { rec_.Took(8, 0), rec_.Took(1, 0); }, 0, 0, rolled,
         end7, end8},
        {"a stall of 3 s", [&] { clock_.Advance(3000); }, end7, end8, level, 500, 500},
    };
    for (const Rest& r : rests) {
        SCOPED_TRACE(r.name);
        // Follow the drive first, so the rest interrupts a rig in motion.
        for (int i = 0; i < 60; ++i) {
            clock_.Advance(10);
            ASSERT_EQ(Step(rolled), 0);
        }
        ASSERT_EQ(TargetOf(7), end7);
        r.make();
        int at7 = r.from7;
        int at8 = r.from8;
        int steps = 0;
        do {
            ASSERT_LT(++steps, 100) << "the ramp hands over to the telemetry";
            clock_.Advance(10);
            ASSERT_EQ(Step(r.drive), 0);
            for (const auto& [slot, at] : {std::pair{7, &at7}, std::pair{8, &at8}}) {
                const auto* c = rec_.Find(slot);
                ASSERT_NE(c, nullptr);
                EXPECT_LE(std::abs(c->target.position - *at), kRamp) << "slot " << slot;
                if (c->target.position != (slot == 7 ? r.to7 : r.to8)) {
                    EXPECT_EQ(c->move.speed, kReturnMove.speed) << "slot " << slot;
                    EXPECT_EQ(c->move.accel, kReturnMove.accel) << "slot " << slot;
                }
                *at = c->target.position;
            }
        } while (TargetOf(7) != r.to7 || TargetOf(8) != r.to8 ||
                 rec_.Find(7)->move.speed == kReturnMove.speed ||
                 rec_.Find(8)->move.speed == kReturnMove.speed);
        EXPECT_GT(steps, 10) << "a slow ramp, not a jump";
        // Handed over: the next step follows the telemetry with the stage's own move.
        clock_.Advance(10);
        ASSERT_EQ(Step(r.drive), 0);
        EXPECT_EQ(rec_.Find(7)->move.speed, 125);
        EXPECT_EQ(rec_.Find(8)->move.speed, 125);
        EXPECT_FALSE(cueing_.ramping(7));
    }
}

class ShiftShockTest : public CueingTest {
  protected:
    void SetUp() override {
        CueingTest::SetUp();
        UseLayout(2);
        body_.BODY_MODE = 1;
        body_.BODY_RATE_FR = 1.0;
        shift_.SHIFTSHOCK_VALID = 1;
        for (int g = 0; g < 6; ++g) {
            shift_.SHIFTSHOCK_RATE[g] = g + 1.0;  // rate of gear g+1
            shift_.SHIFTSHOCK_TIMER[g] = 100 * (g + 1);
        }
        ApplySettings();
    }
    // Body front/back term P of slot 7 (no roll, no heave): target - centre.
    int StepP(int gear, double gZ, bool withStatus = true) {
        MotionBlock m{};
        m.gZ = gZ;
        status_.gear = gear;
        EXPECT_EQ(Step(m, withStatus ? &status_ : nullptr), 0);
        return TargetOf(7) - 500;
    }
    VehicleStatus status_{};
};

TEST_F(ShiftShockTest, ThreeToFourAmplifiesForTheTimerOfGearThree) {
    MotionBlock m{};
    m.gZ = -10.0;
    status_.gear = 3;
    ASSERT_EQ(WarmUp(m, &status_), 0);
    EXPECT_EQ(StepP(3, -10), 100);
    EXPECT_EQ(StepP(4, -12), 120 + 3 * 20);  // change: Ab = 120, then + delta x rate 3
    clock_.Advance(299);
    EXPECT_EQ(StepP(4, -13), 180 + 3 * 10);
    clock_.Advance(1);  // 300 ms of gear 3's timer have passed
    EXPECT_EQ(StepP(4, -14), 140);
}

TEST_F(ShiftShockTest, NeutralKeepsTheShockUntilTheNextGear) {
    MotionBlock m{};
    m.gZ = -10.0;
    status_.gear = 2;
    ASSERT_EQ(WarmUp(m, &status_), 0);
    EXPECT_EQ(StepP(0, -11), 110 + 2 * 10);
    clock_.Advance(10000);
    EXPECT_EQ(StepP(0, -12), 130 + 2 * 10);  // still in neutral: no time limit
    EXPECT_EQ(StepP(3, -13), 150 + 2 * 10);  // engaged: gear left stays 2, timer 200 ms
    clock_.Advance(200);
    EXPECT_EQ(StepP(3, -13), 130);
}

TEST_F(ShiftShockTest, SevenToEightUsesGearSixValues) {
    MotionBlock m{};
    m.gZ = -10.0;
    status_.gear = 7;
    ASSERT_EQ(WarmUp(m, &status_), 0);
    EXPECT_EQ(StepP(8, -11), 110 + 6 * 10);
    clock_.Advance(599);
    EXPECT_EQ(StepP(8, -12), 170 + 6 * 10);
    clock_.Advance(1);
    EXPECT_EQ(StepP(8, -12), 120);
}

TEST_F(ShiftShockTest, MissingVehicleStatusCountsAsUnchangedGear) {
    MotionBlock m{};
    m.gZ = -10.0;
    status_.gear = 3;
    ASSERT_EQ(WarmUp(m, &status_), 0);
    clock_.Advance(1000);
    EXPECT_EQ(StepP(4, -10, /*withStatus=*/false), 100);  // no change seen, no shock
    EXPECT_EQ(cueing_.previousStatus().gear, 3);          // not overwritten
    EXPECT_EQ(StepP(4, -12), 120 + 3 * 20);               // the real change is still seen
}

TEST_F(ShiftShockTest, SeatUsesTheGearLeftWithItsOwnAccumulator) {
    chair_.CHAIR_MODE = 1;
    chair_.CHAIR_RATE_FB = 1.0;  // slot 11: Ps = five-sample mean of gZ x 20
    ApplySettings();             // slot 7: P = -gZ x 10 (body window 1)
    MotionBlock m{};
    m.gZ = 5.0;
    status_.gear = 3;
    ASSERT_EQ(WarmUp(m, &status_), 0);
    const auto seatAndBody = [&](int gear, double gZ) {
        StepP(gear, gZ);
        return std::vector<int>{TargetOf(11) - 500, TargetOf(7) - 500};
    };
    EXPECT_EQ(seatAndBody(3, 5.0), (std::vector<int>{100, -50}));
    // 3 -> 4: each stage restarts its own accumulator from its own raw value and adds
    // delta x rate 3. The seat's raw value is the five-sample mean (6 -> 120).
    EXPECT_EQ(seatAndBody(4, 10.0), (std::vector<int>{120 + 3 * 20, -100 + 3 * -50}));
    clock_.Advance(299);
    EXPECT_EQ(seatAndBody(4, 10.0), (std::vector<int>{180 + 3 * 20, -250}));  // mean 7
    clock_.Advance(1);  // gear 3's 300 ms are over for both stages
    EXPECT_EQ(seatAndBody(4, 10.0), (std::vector<int>{160, -100}));  // mean 8
}

TEST_F(CueingTest, SeatOffsetsByType) {
    chair_.CHAIR_MODE = 1;
    chair_.CHAIR_SLIDE_S = 0.05;
    chair_.CHAIR_RATE_R_R = 0.1003;  // Rs = trunc(0.1003 x 0.15 x 4000) = 60
    chair_.CHAIR_RATE_R_F = 0.1003;  // Fs = 80 (not used by these types)
    chair_.CHAIR_RATE_FB = 1.0;      // Ps = gZ x 20
    chair_.CHAIR_RATE_RL = 1.0;      // Ls = gX x 20
    struct Case {
        int type;
        double gZ;
        std::vector<int> slots;
        std::vector<int> targets;  // of the last of three driven steps
    } cases[] = {
        // Every seat slot is marked reversed; only types 2 and 4 honour it.
        {1, 1.5, {5, 6}, {500 - 60 + 30, 500 + 60 + 30}},
        {3, 1.5, {21}, {500 - 60}},
        {4, 1.5, {26, 27}, {500 - (40 + 30), 500 - (-40 + 30)}},
        {5, 1.5, {31, 32}, {500 - 60 + 30, 500 + 60 + 30}},
        // A negative gZ in the previous seat input halves Ps (toward zero): -30 -> -15.
        {5, -1.5, {31, 32}, {500 - 60 - 15, 500 + 60 - 15}},
    };
    for (const auto& c : cases) {
        MotionCueing fresh;
        CommandRecorder rec(fresh);
        ActuatorSetting s = MakeActuatorSetting(c.type);
        for (auto& slot : s.slot) {
            slot.INF_REVERSE = 1;
        }
        ASSERT_EQ(fresh.SetActuatorSetting(&s), 0);
        ASSERT_EQ(fresh.SetState(&body_, &chair_, &base_, &shift_), 0);
        MotionBlock m = Driving(20, 0.2);
        m.gX = 2.0;
        m.gZ = c.gZ;
        int result = -1;
        for (int i = 0; i < 52; ++i) {
            rec.commands.clear();
            result = fresh.Step(&m, nullptr, &board_, 0, nullptr, rec);
        }
        ASSERT_EQ(result, 0) << "type " << c.type;
        std::vector<int> targets;
        for (int slot : c.slots) {
            const auto* cmd = rec.Find(slot);
            targets.push_back(cmd != nullptr ? cmd->target.position : -99999);
        }
        EXPECT_EQ(targets, c.targets) << "type " << c.type << " gZ " << c.gZ;
    }
}

TEST_F(CueingTest, BaseStageOnTypeFour) {
    UseLayout(4);
    base_.BODYBASE_MODE = 1;
    chair_.CHAIR_SLIDE_S = 0.05;
    chair_.CHAIR_RATE_R_R = 0.5;  // Rb = 300
    chair_.CHAIR_RATE_R_F = 0.1;  // Fb = 80
    base_.BODYBASE_F_AMSD_SPEED = 29;
    base_.BODYBASE_R_AMSD_SPEED = 30;
    ApplySettings();
    ASSERT_EQ(WarmUp(Driving(20, 0.2)), 0);
    EXPECT_EQ(rec_.Slots(), (std::vector<int>{22, 23, 24, 25, 26, 27, 29, 30}));
    EXPECT_EQ(TargetOf(29), 420);
    EXPECT_EQ(TargetOf(30), 200);
    EXPECT_EQ(rec_.Find(29)->move.speed, 29);
    EXPECT_EQ(rec_.Find(30)->move.speed, 30);

    // A reversed rear slot: -Rb = -1200 turns to +1200 and is held to the 500 the slot can
    // travel above its centre.
    ActuatorSetting s = MakeActuatorSetting(4);
    s.slot[30].INF_REVERSE = 1;
    ASSERT_EQ(cueing_.SetActuatorSetting(&s), 0);
    chair_.CHAIR_RATE_R_R = 2.0;
    ApplySettings();
    ASSERT_EQ(Step(Driving(20, 0.2)), 0);
    EXPECT_EQ(TargetOf(30), 1000);

    // Rear-front slide with a time stamp that does not advance: base slots are not sent and
    // the step still succeeds.
    base_.BODYBASE_MODE = 2;
    ApplySettings();
    MotionBlock m = Driving(20, 0.0);
    m.sampleTime = 0.0;
    ASSERT_EQ(Step(m), 0);
    EXPECT_EQ(rec_.Find(29), nullptr);
    EXPECT_EQ(rec_.Find(30), nullptr);
    m.sampleTime = 1.0;
    ASSERT_EQ(Step(m), 0);
    EXPECT_NE(rec_.Find(29), nullptr);
}

TEST_F(CueingTest, AcceptingAnActuatorSetting) {
    ActuatorSetting s = MakeActuatorSetting(3);
    s.slot[15].INF_AXISNO = 9;
    s.slot[16].INF_AXISNO = -1;
    s.slot[17].INF_STROKE = 400;  // below the centre
    ASSERT_EQ(cueing_.SetActuatorSetting(&s), 0);
    EXPECT_EQ(s.slot[15].INF_AXISNO, 0);  // fixed in the caller's record too
    EXPECT_EQ(s.slot[16].INF_AXISNO, 0);
    EXPECT_EQ(s.slot[17].INF_CENTER, 0);
    const ActuatorSetting& copy = cueing_.actuatorSetting();
    const ActuatorSlot zero{};
    for (int j = 0; j < kActuatorSlotCount; ++j) {
        const bool kept = j == 0 || j == 28 || (j >= 15 && j <= 21);
        const bool isZero = std::memcmp(&copy.slot[j], &zero, sizeof zero) == 0;
        EXPECT_EQ(isZero, !kept && true) << "slot " << j;
    }
    EXPECT_EQ(copy.slot[18].INF_CENTER, 500);
    EXPECT_EQ(copy.slot[28].INF_STROKE, 1000);

    s.OM = 6;
    ASSERT_EQ(cueing_.SetActuatorSetting(&s), 0);
    EXPECT_FALSE(cueing_.hasActuatorSetting());
    EXPECT_EQ(cueing_.SendDefaultPositions(&board_, 0, rec_), -1);
    EXPECT_EQ(cueing_.SetActuatorSetting(nullptr), -1);
}

TEST_F(CueingTest, ReturnToCentreLists) {
    struct Case {
        int type;
        std::vector<int> slots;
    } cases[] = {
        {1, {1, 2, 3, 4, 5, 6}},
        {2, {7, 8, 9, 10, 11, 12, 13}},
        {3, {15, 16, 17, 18, 19, 20, 21}},
        {4, {22, 23, 24, 25, 26, 27, 29, 30}},
        {5, {31, 32}},
    };
    for (const auto& c : cases) {
        ActuatorSetting s = MakeActuatorSetting(c.type);
        s.slot[28].INF_AXISNO = 3;  // never centred, whatever it holds
        ASSERT_EQ(cueing_.SetActuatorSetting(&s), 0);
        rec_.commands.clear();
        ASSERT_EQ(cueing_.SendDefaultPositions(&board_, 1, rec_), 0);
        EXPECT_EQ(rec_.Slots(), c.slots) << "type " << c.type;
        const auto& first = rec_.commands.front();
        EXPECT_EQ(first.target.position, 500);
        EXPECT_EQ(first.target.vibration, 0);
        EXPECT_EQ(first.move.speed, 30);
        EXPECT_EQ(first.move.accel, 200);
        EXPECT_EQ(first.move.decel, 200);
        EXPECT_EQ(first.flags, 1);
    }
    rec_.result = -1;
    EXPECT_EQ(cueing_.SendDefaultPositions(&board_, 0, rec_), -1);
    cueing_.InitActuatorSetting();
    EXPECT_EQ(cueing_.SendDefaultPositions(&board_, 0, rec_), -1);
}

TEST(TruncToInt, TowardZeroAndSaturating) {
    EXPECT_EQ(TruncToInt(2.9), 2);
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(1e300), 2147483647);
    EXPECT_EQ(TruncToInt(-1e300), -2147483647 - 1);
    EXPECT_EQ(TruncToInt(NAN), 0);
}

}  // namespace
}  // namespace engine
