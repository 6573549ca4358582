/// @file process_operation.h
/// @brief CProcessOperation: owns the run thread and the remote-setting block; Start and Stop.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/run_end_summary.h"
#include "core/run_machine.h"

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

    /// 1 when a new run thread started. 0 when one already runs, `owner` is 0, the
    /// remote-setting block cannot be created (another copy runs, or a client holds it) or
    /// the thread cannot be created.
    int Start(platform::TargetHandle owner);
    /// Ends the run (the thread finishes its pass, closes the link and ends), waits for it and
    /// removes the remote-setting block. Safe when nothing runs. Returns what ending the run
    /// did (`ran` false when no run was going).
    RunEndSummary Stop();
    /// True while a run thread exists.
    bool IsRunning() const { return thread_.joinable(); }

    /// Motion output allowed (cleared while motion dialogs are open).
    void SetMotionEnabled(bool on) { motionEnabled_.store(on ? 1 : 0); }
    bool MotionEnabled() const { return motionEnabled_.load() != 0; }

  private:
    void RunThread(RunEnvironment env);

    EngineApi& engine_;
    AddonRegistry& registry_;
    RemoteSettingBlock remote_;
    std::function<bool(std::u16string_view)> passwordCheck_;
    EscapeKeyPresser* escape_ = nullptr;
    StatusReasons* reasons_ = nullptr;
    LostMessages* lostMessages_ = nullptr;
    std::atomic<int> stop_{0};
    std::atomic<int> motionEnabled_{1};
    RunEndSummary lastEnd_;  ///< the run thread's last word, read after joining it
    std::thread thread_;
};

}  // namespace core
