/// @file gt_motion_session.h
/// @brief What the GT motion library does behind its three calls: opens the controller link
/// from the user's settings through the engine library, runs the engine's cueing step for every
/// record, returns the seat to its centre when the records stop, ramps back in at the slow
/// return speed when they resume, and centres every driven actuator before closing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

#include <ormcs/records.h>

#include "gt_motion_settings.h"
#include "gtlink/gt_motion_record.h"
#include "gtlink/ormcs_gt.h"

namespace gtmotion {

/// The engine's sample for one record (separate for tests).
PhysicsData ToPhysicsData(const GtMotionRecord& record);

/// The return move of the engine's return to centre: slow, with gentle acceleration.
inline constexpr ActuatorMove kReturnMove{30, 200, 200};

/// The game settings for a step `fraction` (0..1) of the way from the slow return move to the
/// settings' own move triples: 0 gives the return move on every group, 1 the settings as they
/// are. Everything but the move triples is kept.
tagSETTING_DATA RampedSetting(const tagSETTING_DATA& own, double fraction);

/// Times of the rest and the ramp (the defaults are the library's; tests shorten them).
struct SessionTiming {
    int restAfterMs = kOrmcsGtRestAfterMs;
    int rampMs = kOrmcsGtRampMs;
    int watchMs = 20;  ///< how often the rest watch looks
};

class MotionSession {
  public:
    explicit MotionSession(SessionTiming timing = {}) : timing_(timing) {}
    /// Close()s.
    ~MotionSession();
    MotionSession(const MotionSession&) = delete;
    MotionSession& operator=(const MotionSession&) = delete;

    /// Loads the settings from `folder` (the per-user folder when empty), opens the link (a
    /// serial link at each of its baud rates in turn until the board answers) and checks that
    /// the board answers, centres every driven actuator and starts the rest watch. 0 when ready;
    /// negative when the link did not open (-1), the board did not answer (-2) or the transport
    /// is not one this library drives (-3).
    int Open(const std::filesystem::path& folder = {});
    /// One cueing step from `record`: 0 taken (also while the engine's averages fill up),
    /// -1 not open, -2 a drive stage failed.
    int Send(const GtMotionRecord& record);
    /// Centres every driven actuator and closes the link (nothing when not open).
    void Close();

    bool open() const;
    /// True while the seat rests at its centre (since Open, or since the records stopped).
    bool resting() const;
    /// The baud rate the serial link opened at (0 for TCP or when not open).
    int openedBaud() const;

  private:
    enum class Phase { kResting, kRamping, kFollowing };

    int OpenLocked(const std::filesystem::path& folder);
    void CloseLocked();
    bool OpenLink(ComSetting com);
    bool WaitForBoard(bool version);
    /// Sends every actuator the step drives to its centre with the return move.
    void CentreAllLocked();
    void ApplyRampLocked(std::uint64_t now);
    void Watch();

    const SessionTiming timing_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watch_;
    bool stopWatch_ = false;

    MotionSettings settings_;
    BoardInfo board_{};
    bool open_ = false;
    int openedBaud_ = 0;
    Phase phase_ = Phase::kResting;
    std::uint64_t lastRecordMs_ = 0;
    std::uint64_t rampStartMs_ = 0;
    bool rampStarted_ = false;
};

}  // namespace gtmotion
