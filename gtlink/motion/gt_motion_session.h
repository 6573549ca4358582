/// @file gt_motion_session.h
/// @brief What the GT motion library does behind its three calls: opens the controller link
/// from the user's settings through the engine library, runs the engine's cueing step for every
/// record, and centres the actuators before closing.
#pragma once

#include <filesystem>

#include <ormcs/records.h>

#include "gt_motion_settings.h"
#include "gtlink/gt_motion_record.h"

namespace gtmotion {

/// The engine's sample for one record (separate for tests).
PhysicsData ToPhysicsData(const GtMotionRecord& record);

class MotionSession {
  public:
    /// Loads the settings from `folder` (the per-user folder when empty), opens the link and
    /// checks that the board answers. 0 when ready; negative when the link did not open (-1),
    /// the board did not answer (-2) or the transport is not one this library drives (-3).
    int Open(const std::filesystem::path& folder = {});
    /// One cueing step from `record`: 0 taken (also while the engine's averages fill up),
    /// -1 not open, -2 a drive stage failed.
    int Send(const GtMotionRecord& record);
    /// Centres the actuators and closes the link (nothing when not open).
    void Close();

    bool open() const { return open_; }

  private:
    bool WaitForBoard(bool version);

    MotionSettings settings_;
    BoardInfo board_{};
    bool open_ = false;
};

}  // namespace gtmotion
