#include "gt_motion_session.h"

#include <cstdio>
#include <cstring>

#include <ormcs/ormcs.h>

#include "platform/clock.h"
#include "platform/thread.h"

namespace gtmotion {

namespace {

constexpr int kWriteTimeoutMs = 100;
// How long the board gets to answer the presence and version requests.
constexpr std::uint64_t kAnswerWaitMs = 1000;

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

int MotionSession::Open(const std::filesystem::path& folder) {
    Close();
    settings_ = LoadMotionSettings(folder);
    if (settings_.com.TYPE == kComTypeEtherCat || settings_.com.TYPE == kComTypeMotionnet) {
        std::fprintf(stderr, "libormcs_GT: field-bus links are driven by rigCTL only\n");
        return -3;
    }
    if (ormcsOpenControlMiconEX(&settings_.com) != 1) {
        std::fprintf(stderr, "libormcs_GT: the controller link did not open\n");
        return -1;
    }
    board_ = BoardInfo{};
    ormcsClearResDataControlMiconEX();
    if (ormcsReqIsControlMiconEX(kWriteTimeoutMs) != 1 || !WaitForBoard(false)) {
        std::fprintf(stderr, "libormcs_GT: the controller board does not answer\n");
        ormcsCloseControlMiconEX();
        return -2;
    }
    ormcsClearResDataControlMiconEX();
    if (ormcsReqVerControlMiconEX(kWriteTimeoutMs) != 1 || !WaitForBoard(true))
        std::memcpy(board_.version, "000", 3);  // an old board without a version answer
    ormcsSetActuatorSetting(&settings_.actuator);
    ormcsSetStateControlMicon(&settings_.game.body, &settings_.game.chair, &settings_.game.bodyBase,
                              &settings_.game.shiftShock);
    ormcsSendControlMiconDefPos(&board_, 0);
    open_ = true;
    return 0;
}

int MotionSession::Send(const GtMotionRecord& record) {
    if (!open_)
        return -1;
    // Replies (and anything else the board sends) are taken off the link as they come.
    ormcsRecvProcMiconEX();
    const PhysicsData sample = ToPhysicsData(record);
    const int r = ormcsSendControlMicon(&sample.motion, &sample.status, &board_, 0, nullptr);
    return r == 2 ? -2 : 0;
}

void MotionSession::Close() {
    if (!open_)
        return;
    open_ = false;
    ormcsSendControlMiconDefPos(&board_, 0);
    ormcsCloseControlMiconEX();
}

}  // namespace gtmotion
