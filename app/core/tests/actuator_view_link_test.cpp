// The live actuator view against the real engine library: for every actuator type, a run over a
// TCP link on loopback to a board (the board simulator's protocol decoder in this process), and
// over the substitute EtherCAT bus. After every tick the axes the view marks present, and their
// targets, are those of the frames the board decoded for that tick.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board_sim_core.h"
#include "core/ormcs_engine.h"
#include "platform/tcp_stream.h"
#include "run_fixture.h"

namespace core {
namespace {

// The slots of each actuator type as the actuator setting dialog lays them out (its tabs); the
// cueing step is expected to drive exactly these.
const std::vector<int> kDialogSlots[6] = {
    {},
    {1, 2, 3, 4, 5, 6},
    {7, 8, 9, 10, 11, 12, 13, 14},
    {15, 16, 17, 18, 19, 20, 21},
    {22, 23, 24, 25, 26, 27, 29, 30},
    {31, 32},
};

// Move speeds of the motion settings below (the return to centre, and a ramp out of it, go with
// 30/200/200).
constexpr int kBodySpeed = 101;
constexpr int kSeatSpeed = 102;
constexpr int kSeat2Speed = 103;
constexpr int kBaseSpeed = 104;

// Type `om` with its dialog slots on axes 1, 2, ... in slot order, each with its own centre, so
// a target shown on the wrong axis shows. Slot 28 (never driven) and, where the type leaves
// axes free, slot 0 name a further axis that nothing may mark present.
ActuatorSetting LayoutOfType(int om) {
    ActuatorSetting a{};
    a.OM = om;
    int axis = 0;
    for (const int slot : kDialogSlots[om]) {
        ++axis;
        a.slot[slot] = ActuatorSlot{axis, 1000 + 250 * axis, 6000, 0, 160, 140, 0, slot};
    }
    if (axis < 8)
        a.slot[28] = ActuatorSlot{axis + 1, 3000, 6000, 0, 0, 0, 0, 28};
    if (axis < 7)
        a.slot[0] = ActuatorSlot{axis + 2, 3000, 6000, 0, 0, 0, 0, 0};
    return a;
}

// The real library, with the result of every cueing step kept: 0 means the step's frames went
// to the link, -1 that it drove nothing (its averaging rings still filling).
class StepResultEngine final : public EngineApi {
  public:
    int lastStep = -1;

    int SendControlMicon(const double* m, const VehicleStatus* s, const BoardInfo* b, int f,
                         double* slip) override {
        lastStep = real.SendControlMicon(m, s, b, f, slip);
        return lastStep;
    }
    int OpenControlMiconEX(const ComSetting* c) override { return real.OpenControlMiconEX(c); }
    int CloseControlMiconEX() override { return real.CloseControlMiconEX(); }
    int ReqIsControlMiconEX(int t) override { return real.ReqIsControlMiconEX(t); }
    int ReqVerControlMiconEX(int t) override { return real.ReqVerControlMiconEX(t); }
    void ClearResDataControlMiconEX() override { real.ClearResDataControlMiconEX(); }
    int GetResDataControlMiconEX(ResponseRecord* o) override {
        return real.GetResDataControlMiconEX(o);
    }
    int RecvProcMiconEX() override { return real.RecvProcMiconEX(); }
    int SendControlMiconDefPos(const BoardInfo* b, int f) override {
        return real.SendControlMiconDefPos(b, f);
    }
    int SetStateControlMicon(const BodySetting* a, const ChairSetting* b, const BodyBaseSetting* c,
                             const ShiftShockSetting* d) override {
        return real.SetStateControlMicon(a, b, c, d);
    }
    int SendPublicControlMiconActuator(const AxisCommand* a) override {
        return real.SendPublicControlMiconActuator(a);
    }
    int GetStateControlMiconEX(ControllerState* s, SlaveTable* t) override {
        return real.GetStateControlMiconEX(s, t);
    }
    int GetSentTargetsControlMiconEX(SentTargets* out) override {
        return real.GetSentTargetsControlMiconEX(out);
    }
    int SendInternal(int p, const InternalOutRecord* r) override { return real.SendInternal(p, r); }
    int CreateUDPClient() override { return real.CreateUDPClient(); }
    int DeleteUDPClient() override { return real.DeleteUDPClient(); }
    int ReqTCPSetting(int p) override { return real.ReqTCPSetting(p); }
    int GetResTCPSettingData(BoardSearchEntry** l, int* c) override {
        return real.GetResTCPSettingData(l, c);
    }
    void DelResTCPSettingData() override { real.DelResTCPSettingData(); }
    void StopECat() override { real.StopECat(); }
    int GetSlaveCntECat() override { return real.GetSlaveCntECat(); }
    int IsSETONECat() override { return real.IsSETONECat(); }
    int GetSlaveCntMNet() override { return real.GetSlaveCntMNet(); }
    int GetSetonSlaveCntMNet() override { return real.GetSetonSlaveCntMNet(); }
    int IsEMGMNet() override { return real.IsEMGMNet(); }
    bool GetActuatorLayout(ActuatorSetting* out) override { return real.GetActuatorLayout(out); }

    OrmcsEngine real;
};

/// One decoded actuator frame or field-bus move.
struct Move {
    int axis;
    int speed;
    int position;
};

class ViewOverLinkTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        runEngine_ = &engine_real_;
        tagSETTING_DATA s = GameSetting();
        s.game.GAME_SAMPLING = 10;
        s.body = BodySetting{};
        s.body.BODY_MODE = kBodyModeGravity;
        s.body.BODY_AMSD_SPEED = kBodySpeed;
        s.body.BODY_AMSD_ACCEL = 1000;
        s.body.BODY_AMSD_SLOWDOWN = 900;
        s.body.BODY_AVG = 1;
        s.body.BODY_RATE_FR = 20.0;
        s.body.BODY_RATE_FL = 20.0;
        s.chair = ChairSetting{};
        s.chair.CHAIR_MODE = kChairModeOn;
        s.chair.CHAIR_AMSD_SPEED = kSeatSpeed;
        s.chair.CHAIR_AMSD2_SPEED = kSeat2Speed;
        s.chair.CHAIR_AVG = 1;
        s.chair.CHAIR_RATE_FB = 10.0;
        s.chair.CHAIR_RATE_RL = 10.0;
        s.bodyBase = BodyBaseSetting{};
        s.bodyBase.BODYBASE_MODE = kBodyBaseModeRearSlide;  // sends its slots on every step
        s.bodyBase.BODYBASE_F_AMSD_SPEED = kBaseSpeed;
        s.bodyBase.BODYBASE_R_AMSD_SPEED = kBaseSpeed;
        s.shiftShock = ShiftShockSetting{};
        SetGameSetting(s);
    }
    void TearDown() override {
        EndRun();
        RunFixture::TearDown();
    }

    /// Gives the engine the layout of type `om` and takes back what it accepted.
    void UseLayout(int om) {
        layout_ = LayoutOfType(om);
        ASSERT_EQ(engine_real_.real.SetActuatorSetting(&layout_), 0);
    }
    void EndRun() {
        if (machine_) {
            machine_->End();
            machine_.reset();
        }
        peer_.reset();
        listener_.reset();
    }

    /// Takes what reached the board over TCP: answers its requests, decodes its frames into
    /// moves_. Waits up to `waitMs` for the first byte.
    void PumpTcpBoard(int waitMs) {
        if (!peer_) {
            peer_ = listener_->Accept(waitMs);
            if (!peer_)
                return;
        }
        pollfd p{peer_->fd(), POLLIN, 0};
        if (waitMs > 0 && ::poll(&p, 1, waitMs) <= 0)
            return;
        std::uint8_t buf[4096];
        for (;;) {
            const int n = peer_->ReceiveNow(buf, sizeof buf);
            if (n <= 0)
                return;
            std::vector<board_sim::ReceivedFrame> frames;
            std::string reply;
            board_.Feed(buf, static_cast<std::size_t>(n), frames, reply);
            if (!reply.empty())
                peer_->SendAll(reply.data(), reply.size());
            for (const auto& f : frames) {
                if (f.kind == board_sim::ReceivedFrame::Kind::kLegacy ||
                    f.kind == board_sim::ReceivedFrame::Kind::kCurrent) {
                    EXPECT_TRUE(f.bccOk && f.digitsOk) << f.content;
                    moves_.push_back(Move{f.axis, f.speed, f.position});
                }
            }
        }
    }

    /// Takes the moves the substitute bus recorded since the last call (it writes each one
    /// before the move call returns).
    void PumpBusMoves() {
        std::ifstream in(movesFile_);
        in.seekg(static_cast<std::streamoff>(movesRead_));
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof())
                break;  // a line still being written: read it next time
            movesRead_ += line.size() + 1;
            Move m{};
            ASSERT_EQ(std::sscanf(line.c_str(),
                                  "{\"seq\":%*u,\"frame\":\"ethercat\",\"axis\":%d,\"accel\":%*d,"
                                  "\"decel\":%*d,\"speed\":%d,\"position\":%d}",
                                  &m.axis, &m.speed, &m.position),
                      3)
                << line;
            moves_.push_back(m);
        }
    }

    void Pump(int waitMs) {
        if (fieldBus_)
            PumpBusMoves();
        else
            PumpTcpBoard(waitMs);
    }

    /// Passes 1 ms apart, serving the board, until the next publication that follows the game.
    bool NextTick() {
        const std::uint64_t before = view_.publications();
        for (int i = 0; i < 20000; ++i) {
            engine_real_.lastStep = -2;
            machine_->Pass();
            clock_.Advance(1);
            ActuatorViewSnapshot v{};
            if (view_.publications() != before && view_.Read(v) && v.state == kViewFollowing)
                return true;
            if (!fieldBus_)
                PumpTcpBoard(0);  // the board answers the run's requests
        }
        return false;
    }

    /// Follows the game for `ticks` ticks that drove the actuators, changing the telemetry every
    /// tick, and compares each tick's view with the frames of that tick.
    void CheckTicksAgainstFrames(int ticks) {
        std::size_t framesPerStep = 0;
        for (const int slot : kDialogSlots[layout_.OM])
            framesPerStep += layout_.slot[slot].INF_AXISNO != 0 ? 1 : 0;
        // Every driven tick sends one frame per slot: the first ones ramp out of the rest the
        // run began at, with the return's slow move, later ones go with the stage's own move. A
        // tick's frames are the newest framesPerStep, whatever their move.
        for (int i = 0; i < 5; ++i)
            Pump(10);  // the run's return to centre, still on its way
        const std::size_t framesAtStart = moves_.size();
        std::size_t framesExpected = framesAtStart;
        int checked = 0;
        for (int tick = 0; tick < 200 && checked < ticks; ++tick) {
            addon_->gX = 2.0 * std::sin(tick * 0.4);
            addon_->gZ = 1.5 * std::cos(tick * 0.3);
            ASSERT_TRUE(NextTick()) << "tick " << tick;
            if (engine_real_.lastStep != 0) {
                // The engine's rings are still filling: nothing was driven, but the run may have
                // sent the actuators home meanwhile (a game that gives nothing usable).
                Pump(10);
                framesExpected = moves_.size();
                continue;
            }
            framesExpected += framesPerStep;
            ActuatorViewSnapshot v{};
            ASSERT_TRUE(view_.Read(v));
            std::map<int, int> shown;
            for (int k = 0; k < kViewAxes; ++k) {
                const ActuatorViewAxis& a = v.axis[k];
                if ((a.flags & kViewAxisPresent) == 0)
                    continue;
                EXPECT_NE(a.flags & kViewAxisTargetKnown, 0u) << "axis " << k + 1;
                shown[k + 1] = a.target;
            }
            // Once this tick's frames are all in, the newest frame of every axis the tick drove
            // is what the view shows. (A return to centre the run sent before may still be on
            // its way when the tick starts, so frames are counted, then compared.)
            std::map<int, int> tickTargets;
            for (int waited = 0; waited < 5000; waited += 10) {
                Pump(10);
                if (moves_.size() < framesExpected)
                    continue;
                tickTargets.clear();
                std::set<int> tickAxes;
                std::size_t seen = 0;
                for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
                    if (seen++ < framesPerStep)
                        tickAxes.insert(it->axis);
                    if (tickAxes.count(it->axis) != 0)
                        tickTargets.try_emplace(it->axis, it->position);
                }
                if (tickTargets == shown)
                    break;
            }
            framesExpected = moves_.size();
            ASSERT_EQ(shown, tickTargets) << "tick " << tick << " (view: axis -> target)";
            ++checked;
        }
        EXPECT_EQ(checked, ticks);
        // The telemetry moved the body: the targets were not just the centres.
        std::set<int> positions;
        for (std::size_t k = framesAtStart; k < moves_.size(); ++k)
            positions.insert(moves_[k].position);
        EXPECT_GT(positions.size(), framesPerStep * 2);
    }

    StepResultEngine engine_real_;
    std::unique_ptr<platform::TcpListener> listener_;
    std::unique_ptr<platform::TcpStream> peer_;
    board_sim::BoardProtocol board_;
    std::vector<Move> moves_;
    bool fieldBus_ = false;
    std::string movesFile_;
    std::size_t movesRead_ = 0;
};

TEST_F(ViewOverLinkTest, EveryTypeShowsTheAxesAndTargetsTheBoardDecodesEachTickOverTcp) {
    GameProcess game(gameName_);
    for (int om = kActuatorTypeFirst; om <= kActuatorTypeLast; ++om) {
        SCOPED_TRACE("actuator type " + std::to_string(om));
        UseLayout(om);
        listener_ = platform::TcpListener::Listen(0x7F000001, 0);
        ASSERT_TRUE(listener_);
        board_.SetVersion(om % 2 == 0 ? "601" : "105");  // current and legacy frames
        ComSetting com = Tcp(false);
        com.TCP_PORT = listener_->port();
        StartRun(com);
        CheckTicksAgainstFrames(25);
        EndRun();
        moves_.clear();
        board_.Reset();
    }
}

TEST_F(ViewOverLinkTest, EveryTypeShowsTheAxesAndTargetsTheBusTakesEachTickOverEtherCat) {
    movesFile_ = (dir_ / "ecat_moves.jsonl").string();
    ::setenv("ORMDRV_SOEM_MOVES_FILE", movesFile_.c_str(), 1);
    ::setenv("ORMDRV_SOEM_SERVO_ON_MS", "0", 1);
    ASSERT_EQ(engine_real_.real.LoadLibECat(), 1) << "substitute EtherCAT driver beside the engine";
    fieldBus_ = true;
    GameProcess game(gameName_);
    for (int om = kActuatorTypeFirst; om <= kActuatorTypeLast; ++om) {
        SCOPED_TRACE("actuator type " + std::to_string(om));
        UseLayout(om);
        ComSetting com{};
        com.TYPE = kComTypeEtherCat;
        com.ECAT_AUTO_SEARCH = 1;
        StartRun(com);
        CheckTicksAgainstFrames(25);
        EndRun();
        Pump(0);
        moves_.clear();
    }
    engine_real_.real.FreeLibECat();
    ::unsetenv("ORMDRV_SOEM_MOVES_FILE");
    ::unsetenv("ORMDRV_SOEM_SERVO_ON_MS");
}

}  // namespace
}  // namespace core
