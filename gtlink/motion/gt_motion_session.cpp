#include "gt_motion_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <ormcs/ormcs.h>

#include "platform/clock.h"
#include "platform/thread.h"
#include "settings/serial_baud.h"

namespace gtmotion {

namespace {

constexpr int kWriteTimeoutMs = 100;
// How long the board gets to answer the presence and version requests.
constexpr std::uint64_t kAnswerWaitMs = 1000;

// One move value `fraction` of the way from the return move's to the setting's own. A setting
// slower than the return move keeps its own value throughout: the ramp never speeds a move up.
std::int32_t Ramp(std::int32_t slow, std::int32_t own, double fraction) {
    if (own <= slow)
        return own;
    return slow + static_cast<std::int32_t>(std::lround((own - slow) * fraction));
}

void RampTriple(std::int32_t& speed, std::int32_t& accel, std::int32_t& decel, double fraction) {
    speed = Ramp(kReturnMove.speed, speed, fraction);
    accel = Ramp(kReturnMove.accel, accel, fraction);
    decel = Ramp(kReturnMove.decel, decel, fraction);
}

void SetMotion(const tagSETTING_DATA& s) {
    ormcsSetStateControlMicon(&s.body, &s.chair, &s.bodyBase, &s.shiftShock);
}

}  // namespace

PhysicsData ToPhysicsData(const GtMotionRecord& r) {
    PhysicsData d{};
    MotionBlock& m = d.motion;
    // The record keeps the console's car frame (x to the left, y up, z forward, after the
    // driver's sign changes); the engine wants forward motion negative and up positive.
    m.localVelX = r.localVelocity[0];
    m.localVelY = -r.localVelocity[1];
    m.localVelZ = -r.localVelocity[2];
    m.gX = r.localAcceleration[0];
    m.gY = -r.localAcceleration[1];
    m.gZ = -r.localAcceleration[2];
    m.roll = r.roll;
    m.pitch = r.pitch;
    m.yaw = r.yaw;
    // The console sends no wheel rotation the engine could use for wheel lock.
    m.wheelRotFL = m.wheelRotFR = m.wheelRotRL = m.wheelRotRR = kPhysicsValueMissing;
    d.status.speed = r.speedKmh;
    d.status.gear = r.gear;
    const char16_t name[] = u"GT";
    std::memcpy(d.status.name, name, sizeof name);
    return d;
}

tagSETTING_DATA RampedSetting(const tagSETTING_DATA& own, double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    tagSETTING_DATA s = own;
    RampTriple(s.body.BODY_AMSD_SPEED, s.body.BODY_AMSD_ACCEL, s.body.BODY_AMSD_SLOWDOWN, fraction);
    RampTriple(s.chair.CHAIR_AMSD_SPEED, s.chair.CHAIR_AMSD_ACCEL, s.chair.CHAIR_AMSD_SLOWDOWN,
               fraction);
    RampTriple(s.chair.CHAIR_AMSD2_SPEED, s.chair.CHAIR_AMSD2_ACCEL, s.chair.CHAIR_AMSD2_SLOWDOWN,
               fraction);
    RampTriple(s.bodyBase.BODYBASE_F_AMSD_SPEED, s.bodyBase.BODYBASE_F_AMSD_ACCEL,
               s.bodyBase.BODYBASE_F_AMSD_SLOWDOWN, fraction);
    RampTriple(s.bodyBase.BODYBASE_R_AMSD_SPEED, s.bodyBase.BODYBASE_R_AMSD_ACCEL,
               s.bodyBase.BODYBASE_R_AMSD_SLOWDOWN, fraction);
    return s;
}

MotionSession::~MotionSession() {
    Close();
}

bool MotionSession::open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

bool MotionSession::resting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_ && phase_ == Phase::kResting;
}

int MotionSession::openedBaud() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return openedBaud_;
}

bool MotionSession::WaitForBoard(bool version) {
    const std::uint64_t start = platform::NowMs();
    ResponseRecord reply{};
    while (platform::NowMs() - start < kAnswerWaitMs) {
        ormcsRecvProcMiconEX();
        ormcsGetResDataControlMiconEX(&reply);
        if (version ? reply.versionValid == 1 : reply.ack != 0) {
            if (version) {
                board_.valid = 1;
                std::memcpy(board_.version, reply.version, sizeof board_.version);
            }
            return true;
        }
        platform::SleepMs(10);
    }
    return false;
}

bool MotionSession::OpenLink(ComSetting com) {
    if (ormcsOpenControlMiconEX(&com) != 1) {
        char why[512] = {};
        ormcsGetOpenErrorControlMiconEX(why, sizeof why);
        std::fprintf(stderr, "libormcs_GT: the controller link did not open%s%s\n",
                     why[0] != 0 ? ": " : "", why);
        return false;
    }
    return true;
}

int MotionSession::OpenLocked(const std::filesystem::path& folder) {
    settings_ = LoadMotionSettings(folder);
    const ComSetting& com = settings_.com;
    if (com.TYPE == kComTypeEtherCat || com.TYPE == kComTypeMotionnet) {
        std::fprintf(stderr, "libormcs_GT: field-bus links are driven by rigCTL only\n");
        return -3;
    }
    // A serial board may be set to either rate: each is tried in turn, as the control program
    // does, until the board answers at one (BOUDRATE 0 starts with the usual rate).
    const bool serial = com.TYPE != kComTypeTcp;
    const settings::SerialBaudAttempts bauds = settings::SerialBaudOrder(com.BOUDRATE);
    const std::size_t attempts = serial ? bauds.count : 1;
    bool linkOpened = false;
    for (std::size_t i = 0; i < attempts; ++i) {
        ComSetting attempt = com;
        if (serial)
            attempt.BOUDRATE = bauds.rate[i];
        if (!OpenLink(attempt))
            continue;
        linkOpened = true;
        board_ = BoardInfo{};
        ormcsClearResDataControlMiconEX();
        if (ormcsReqIsControlMiconEX(kWriteTimeoutMs) == 1 && WaitForBoard(false)) {
            openedBaud_ = serial ? attempt.BOUDRATE : 0;
            break;
        }
        if (serial)
            std::fprintf(stderr, "libormcs_GT: no answer from the board at %d baud\n",
                         attempt.BOUDRATE);
        ormcsCloseControlMiconEX();
        linkOpened = false;
        if (i + 1 == attempts) {
            std::fprintf(stderr, "libormcs_GT: the controller board does not answer\n");
            return -2;
        }
    }
    if (!linkOpened)
        return -1;
    ormcsClearResDataControlMiconEX();
    if (ormcsReqVerControlMiconEX(kWriteTimeoutMs) != 1 || !WaitForBoard(true))
        std::memcpy(board_.version, "000", 3);  // an old board without a version answer
    ormcsSetActuatorSetting(&settings_.actuator);
    SetMotion(settings_.game);
    open_ = true;
    // Whatever the rig did before, it starts from its centre, and the first records ramp in.
    CentreAllLocked();
    phase_ = Phase::kResting;
    return 0;
}

int MotionSession::Open(const std::filesystem::path& folder) {
    Close();
    std::lock_guard<std::mutex> lock(mutex_);
    const int result = OpenLocked(folder);
    if (result == 0) {
        stopWatch_ = false;
        watch_ = std::thread([this] { Watch(); });
    }
    return result;
}

void MotionSession::CentreAllLocked() {
    // The engine's return to centre leaves out the seat's front actuator of the 7-axis layout,
    // which the step drives: that one gets the same slow move here, so every actuator the
    // records moved comes back.
    ormcsSendControlMiconDefPos(&board_, 0);
    const int type = settings_.actuator.OM;
    if (type < kActuatorTypeFirst || type > kActuatorTypeLast)
        return;
    const ActuatorTypeSlots& stepped = kStepSlots[type];
    const ActuatorTypeSlots& centred = kCommandedSlots[type];
    for (int i = 0; i < stepped.count; ++i) {
        const int slot = stepped.slotIndex[i];
        const bool done = std::find(centred.slotIndex, centred.slotIndex + centred.count, slot) !=
                          centred.slotIndex + centred.count;
        const ActuatorSlot& s = settings_.actuator.slot[slot];
        if (done || s.INF_AXISNO == 0)
            continue;
        ActuatorTarget target{};
        target.position = s.INF_CENTER;
        target.period = s.INF_DATA1;
        target.amplitude = s.INF_DATA2;
        ormcsSendControlMiconActuator(&s, &kReturnMove, &target, &board_, 0);
    }
}

void MotionSession::ApplyRampLocked(std::uint64_t now) {
    if (phase_ != Phase::kRamping || !rampStarted_)
        return;
    const std::uint64_t elapsed = now - rampStartMs_;
    if (timing_.rampMs <= 0 || elapsed >= static_cast<std::uint64_t>(timing_.rampMs)) {
        SetMotion(settings_.game);  // handed over to the telemetry's own motion
        phase_ = Phase::kFollowing;
        return;
    }
    SetMotion(RampedSetting(settings_.game, static_cast<double>(elapsed) / timing_.rampMs));
}

int MotionSession::Send(const GtMotionRecord& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_)
        return -1;
    const std::uint64_t now = platform::NowMs();
    lastRecordMs_ = now;
    if (phase_ == Phase::kResting) {
        // The first targets after a rest leave from where every actuator was last sent (its
        // centre) at the slow return speed; the ramp's clock starts with the first step the
        // engine drives (its averages fill first).
        phase_ = Phase::kRamping;
        rampStarted_ = false;
        SetMotion(RampedSetting(settings_.game, 0.0));
    } else {
        ApplyRampLocked(now);
    }
    // Replies (and anything else the board sends) are taken off the link as they come.
    ormcsRecvProcMiconEX();
    const PhysicsData sample = ToPhysicsData(record);
    const int r = ormcsSendControlMicon(&sample.motion, &sample.status, &board_, 0, nullptr);
    if (r == 0 && phase_ == Phase::kRamping && !rampStarted_) {
        rampStarted_ = true;
        rampStartMs_ = now;
    }
    return r == 2 ? -2 : 0;
}

void MotionSession::Watch() {
    platform::SetCurrentThreadName("gt-rest-watch");
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopWatch_) {
        wake_.wait_for(lock, std::chrono::milliseconds(timing_.watchMs),
                       [this] { return stopWatch_; });
        if (stopWatch_ || !open_)
            continue;
        const std::uint64_t now = platform::NowMs();
        if (phase_ != Phase::kResting &&
            now - lastRecordMs_ >= static_cast<std::uint64_t>(timing_.restAfterMs)) {
            // The records stopped (console silent, game paused or loading, driver stopped):
            // the seat must not hold wherever the last record left it.
            CentreAllLocked();
            SetMotion(settings_.game);
            phase_ = Phase::kResting;
        }
        if (phase_ == Phase::kResting)
            ormcsRecvProcMiconEX();  // no step takes the board's replies off the link now
    }
}

void MotionSession::CloseLocked() {
    if (!open_)
        return;
    open_ = false;
    CentreAllLocked();
    ormcsCloseControlMiconEX();
    openedBaud_ = 0;
    phase_ = Phase::kResting;
}

void MotionSession::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopWatch_ = true;
    }
    wake_.notify_all();
    if (watch_.joinable())
        watch_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
}

}  // namespace gtmotion
