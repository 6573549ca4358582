/// @file drive_hold.h
/// @brief Who may drive the rig. The run follows telemetry while nobody holds the rig; a
/// setting dialog that moves actuators itself, the firmware updater and shutdown take the hold,
/// one at a time, and the run moves nothing meanwhile. The emergency stop overrides every hold:
/// while it is engaged nothing a holder sends reaches an actuator.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/emergency_stop.h"

namespace core {

/// Who holds the rig.
enum class DriveHolder : int {
    kNone = 0,       ///< the run, following telemetry
    kSettingDialog,  ///< a setting dialog (test moves, the actuator dialog's effect test)
    kFirmwareUpdater,
    kShutdown,  ///< for good: after shutdown nothing drives the rig
};

/// "a setting dialog", "the firmware updater", "shutdown" (for notices).
std::string DriveHolderName(DriveHolder holder);

/// Shared by the front end's thread (take, give), the run thread (reads whether it may drive)
/// and a holder's own threads (send).
class DriveHold {
  public:
    explicit DriveHold(const EmergencyStop& stop, EmergencyStop* renew = nullptr);

    /// Takes the rig for `who`. False when another holder has it. Shutdown always takes it and
    /// keeps it: it waits for a command in flight, after which no holder sends anything.
    bool Take(DriveHolder who);
    /// Gives the rig back; only its holder can, and shutdown never does. True when given back.
    bool Give(DriveHolder who);
    DriveHolder holder() const { return static_cast<DriveHolder>(holder_.load()); }
    bool held() const { return holder() != DriveHolder::kNone; }
    bool shutDown() const { return holder() == DriveHolder::kShutdown; }
    /// 1 while nobody holds the rig: what the run reads before it sends telemetry's motion.
    const std::atomic<int>& runMayDrive() const { return runMayDrive_; }

    /// Sends one command for `who` through `send`, unless the emergency stop is engaged or `who`
    /// does not hold the rig (then `refused` hears why, at most once per stop or hold). When
    /// the stop engaged while the command went out, the stop's return is sent again after it,
    /// so the return is the last thing the actuators were told. True when sent.
    bool Send(DriveHolder who, const std::function<void()>& send);

    /// Told after every take and give, on the thread that made it (wakes the run, tells the
    /// front end). Set before other threads use the hold.
    void SetListener(std::function<void(DriveHolder)> listener) { listener_ = std::move(listener); }
    /// Told when a holder's command was refused (see Send). Set before other threads use it.
    void SetRefusal(std::function<void(const std::string&)> refused) {
        refused_ = std::move(refused);
    }

  private:
    const EmergencyStop& stop_;
    EmergencyStop* renew_;
    std::atomic<int> holder_{0};
    std::atomic<int> runMayDrive_{1};
    std::mutex send_;  // a holder's command in flight; Take and Give wait for it
    // Hold count and stop generation of the last refusal told (none yet: all ones).
    std::uint64_t refusalTold_ = ~std::uint64_t{0};
    std::uint32_t takes_ = 0;
    std::function<void(DriveHolder)> listener_;
    std::function<void(const std::string&)> refused_;
};

}  // namespace core
