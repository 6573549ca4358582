/// @file process_operation.h
/// @brief CProcessOperation: owns the run thread and the remote-setting block; Start and Stop.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/run_end_summary.h"
#include "core/run_machine.h"
#include "platform/deadline_sleeper.h"

namespace core {

/// The engine room: one run thread at a time, started by Start and ended by Stop.
class CProcessOperation {
  public:
    /// `remoteBlockName` names the remote-setting block (the default is the name clients know).
    CProcessOperation(EngineApi& engine, AddonRegistry& registry,
                      std::string remoteBlockName = kRemoteSettingBlockName);
    ~CProcessOperation();
    CProcessOperation(const CProcessOperation&) = delete;
    CProcessOperation& operator=(const CProcessOperation&) = delete;

    /// The password check and the Escape key used by every later run.
    void SetPasswordCheck(std::function<bool(std::u16string_view)> check);
    void SetEscapeKey(EscapeKeyPresser* escape);
    /// Where later runs put the reason texts of their status rows (not owned; may be null).
    void SetStatusReasons(StatusReasons* reasons) { reasons_ = reasons; }
    /// Where the run counts the status messages its owner refused (not owned; may be null).
    void SetLostMessages(LostMessages* lost) { lostMessages_ = lost; }
    /// Where the run logs its row changes (may be null), and the actuator type it names in
    /// reasons. Set before Start.
    void SetStatusLog(StatusLog* log) { statusLog_ = log; }
    void SetActuatorType(int actuatorType) { actuatorType_ = actuatorType; }

    /// Where lines about failures the status rows cannot explain go (a block name that is
    /// taken, a failed save); may be empty. Set before Start.
    void SetNotice(std::function<void(std::string_view)> notice);

    /// 1 when a new run started. 0 when one already runs, `owner` is 0, or the thread cannot
    /// be created; 0 also when the remote-setting block cannot be created (another copy runs,
    /// a client or another program holds the name): the reason goes to the notice and the
    /// run thread tries again every few seconds, posting the process-start row each time,
    /// until the name is free (the run then begins) or Stop is called.
    int Start(platform::TargetHandle owner);
    /// Ends the run (the thread finishes its pass, closes the link and ends), waits for it and
    /// removes the remote-setting block. Safe when nothing runs. Returns what ending the run
    /// did (`ran` false when no run was going).
    RunEndSummary Stop();
    /// Why the last Start did not start a run (the run thread's retries update it); empty
    /// when it did.
    std::string startFailure() const;
    /// True while a run is going (a run thread exists and the remote-setting block is open).
    bool IsRunning() const { return thread_.joinable() && blockOpen_.load(); }
    /// True while the run thread waits for the remote-setting block's name to become free.
    bool IsWaitingForBlock() const { return thread_.joinable() && !blockOpen_.load(); }

    /// How long the run thread waits between attempts to create the remote-setting block.
    static constexpr int kBlockRetryMs = 3000;

    /// The emergency stop later runs obey (not owned; may be null). Set before Start; every
    /// change of the stop wakes the run thread.
    void SetEmergencyStop(EmergencyStop* stop) {
        emergencyStop_ = stop;
        if (stop != nullptr)
            stop->SetWake([this] { sleeper_.Wake(); });
    }
    /// Park positions of later runs (see RunEnvironment::park). Set before Start.
    void SetParkPositions(const std::array<std::int32_t, 8>& park) { park_ = park; }
    /// Actuator frames of one tick with the layout handed to the library, for later runs.
    void SetFramesPerTick(int frames) { framesPerTick_ = frames; }
    /// The actuator layout handed to the library, for the live view of later runs (strokes,
    /// centres; with the park positions). Set before Start.
    void SetActuatorLayout(const ActuatorSetting& layout) { layout_ = layout; }
    /// What the actuators were last told, published by the run thread; readable from any
    /// thread, also between runs (the last publication stays).
    const ActuatorViewChannel& actuatorView() const { return view_; }
    /// The same for publishing while no run is going: pictures of the window and tests show
    /// a made-up view without a rig. Never while a run is going (one writer at a time).
    ActuatorViewChannel& actuatorViewWhileStopped() { return view_; }

    /// What says whether the run may send telemetry's motion (0 while another holder has the
    /// rig: DriveHold::runMayDrive). Not owned; null = always. Set before Start; a start does
    /// not change it.
    void SetMotionGate(const std::atomic<int>* mayDrive) { motionGate_ = mayDrive; }
    bool MotionEnabled() const { return motionGate_ == nullptr || motionGate_->load() != 0; }
    /// Wakes the run loop, which sleeps until its next timed decision (after the gate changed).
    void WakeRun() { sleeper_.Wake(); }

  private:
    void RunThread(RunEnvironment env);
    bool WaitForBlock(const RunEnvironment& env);
    void SetStartFailure(std::string text);

    EngineApi& engine_;
    AddonRegistry& registry_;
    RemoteSettingBlock remote_;
    std::function<bool(std::u16string_view)> passwordCheck_;
    EscapeKeyPresser* escape_ = nullptr;
    EmergencyStop* emergencyStop_ = nullptr;
    std::array<std::int32_t, 8> park_ = {-1, -1, -1, -1, -1, -1, -1, -1};
    StatusReasons* reasons_ = nullptr;
    LostMessages* lostMessages_ = nullptr;
    std::function<void(std::string_view)> notice_;
    StatusLog* statusLog_ = nullptr;
    int actuatorType_ = 2;
    std::atomic<bool> blockOpen_{false};
    mutable std::mutex startFailureMutex_;
    std::string startFailure_;
    std::atomic<int> stop_{0};
    const std::atomic<int>* motionGate_ = nullptr;
    int framesPerTick_ = 0;
    ActuatorSetting layout_{};
    ActuatorViewChannel view_;
    platform::DeadlineSleeper sleeper_;  ///< the run thread's sleep; Stop() wakes it
    RunEndSummary lastEnd_;              ///< the run thread's last word, read after joining it
    std::thread thread_;
};

}  // namespace core
