/// @file control_program.h
/// @brief Start-up, shutdown and the stop and restart sequences of the control program, as
/// plain functions a front end (console or windows) calls. The front end only renders the
/// messages posted to its target and calls these.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/addon_registry.h"
#include "core/drive_hold.h"
#include "core/emergency_stop.h"
#include "core/ini_settings_store.h"
#include "core/log_file.h"
#include "core/ormcs_engine.h"
#include "core/process_operation.h"
#include "core/run_end_summary.h"
#include "core/status_log.h"
#include "core/status_reasons.h"
#include "core/stop_key.h"
#include "platform/message_registry.h"

#include "settings/ini_file_lang.h"

namespace core {

/// Where the program finds its files.
struct ProgramOptions {
    /// Folder of the program (addons in `addon/`, language file in `Language/`); empty = the
    /// folder of the running executable.
    std::filesystem::path programDir;
    /// Settings folder; empty = the per-user folder.
    std::filesystem::path settingsDir;
    /// Name of the remote-setting block.
    std::string remoteBlockName = kRemoteSettingBlockName;
    /// Escape key used by the driving-time limit (not owned; may be null).
    EscapeKeyPresser* escape = nullptr;
    /// The motion engine (not owned); null = the engine library. Tests pass a scripted one.
    ProgramEngineApi* engine = nullptr;
    /// Receives the lines also written to the log (a failed save, a block name that is
    /// taken), from the run and save threads; may be empty.
    std::function<void(std::string_view)> notice;
};

/// What the run does while a holder has the rig.
enum class HeldRun {
    kSuspendMotion,  ///< the run keeps its link and moves nothing (dialogs with test moves)
    kStopRun,        ///< the run is stopped, and started again when the hold ends
};

/// The whole program without its windows.
class ControlProgram {
  public:
    explicit ControlProgram(ProgramOptions options);
    ~ControlProgram();
    ControlProgram(const ControlProgram&) = delete;
    ControlProgram& operator=(const ControlProgram&) = delete;

    /// The start-up: hook, language, addons, settings, user motions, log, field-bus drivers,
    /// internal output, then the run loop (unless paused). Status goes to `owner`. Returns
    /// whether the settings step succeeded; without it the run loop is not started.
    bool Startup(platform::TargetHandle owner);
    /// The shutdown, in order: hook, run loop, link, field-bus drivers, internal output,
    /// addons, log. Returns what ending the run did (`ran` false when none was going, e.g.
    /// while paused; a second call does nothing and returns an empty summary).
    RunEndSummary Shutdown();

    /// Stop sequence: stop the run loop, mark stopped, step 0 OK, main state 1 or 2.
    void StopSequence();
    /// Restart sequence: step 0 OK; when paused only main state 1; else stop sequence, step 1
    /// started, Start, step 1 OK or failed. Refused (with a notice) while a holder has the rig,
    /// and nothing at all after shutdown. True when it was carried out.
    bool RestartSequence();
    /// Pause (stop sequence) or resume (restart sequence); refused like a restart while a holder
    /// has the rig or after shutdown. True when carried out.
    bool SetPaused(bool paused);

    /// Who may drive the rig (see DriveHold). Holders send their actuator commands through it.
    DriveHold& driveHold() { return drive_; }
    /// Takes the rig for `who` and stops the run or suspends its motion. False, with a notice
    /// and nothing changed, when another holder has it or the program has shut down.
    bool BeginHold(DriveHolder who, HeldRun run);
    /// Gives the rig back: motion resumes, a stopped run starts again (unless paused), nothing
    /// after shutdown.
    void EndHold(DriveHolder who, HeldRun run);
    /// A setting dialog with the rig held: BeginHold, `dialog`, EndHold. False when the hold
    /// could not be taken (the dialog was not opened).
    bool RunSettingDialog(HeldRun run, const std::function<void()>& dialog);
    /// Whether the stop key works, and the line a front end shows about it.
    StopKeyState stopKeyState() const { return stopKeyState_; }
    std::string stopKeyLine() const { return StopKeyLine(stopKeyState_, stopKey()); }
    bool paused() const { return paused_; }
    /// True between a stop sequence and the next successful restart.
    bool stopped() const { return stopped_; }
    /// Whether the run loop is running.
    bool running() const { return operation_.IsRunning(); }
    /// What the last stop sequence's end of the run did.
    const RunEndSummary& lastStop() const { return lastStop_; }

    /// The emergency stop: front ends engage and release it; the hot key (Pause/Break unless
    /// `STOP_KEY` of `RIG_SAFETY` names another) engages it from the keyboard hook's thread.
    /// Every change is logged with a time stamp and posted to the owner
    /// (WM_RIG_EMERGENCY_STOP).
    EmergencyStop& emergencyStop() { return stop_; }
    /// Asks the run for a test move of controller axis `axis` (1..8, see EmergencyStop). The
    /// run says through the notice whether it starts the move or why not; without a run (paused,
    /// settings unreadable) the notice says so here. True when the request went to the run.
    bool RequestTestMove(int axis, std::string_view source);
    /// The target the keyboard hook posts to (0 before Startup): it engages or releases the
    /// stop for the stop key and passes every key on to the owner.
    platform::TargetHandle hookTarget() const { return hookTarget_; }
    /// The virtual-key number of the emergency-stop hot key.
    std::uint32_t stopKey() const { return stopKey_.load(); }

    AddonRegistry& registry() { return registry_; }
    /// The transport the run uses: the registry's TYPE, or serial when that asks for a
    /// field bus whose driver did not load. Status texts follow this one.
    int RunComType() const;
    /// The motion engine (for the calls the window makes itself: actuator layout).
    ProgramEngineApi& engine() { return engine_; }
    CProcessOperation& operation() { return operation_; }
    const settings::CIniFileLang& language() const { return language_; }
    LogFile& log() { return log_; }
    /// The reason texts of the step messages posted to the owner (StatusReasons::Reason).
    const StatusReasons& reasons() const { return reasons_; }
    /// Status messages the front end's target did not take (its queue was full); the first
    /// loss is reported on standard error and the total in the log at shutdown.
    std::uint64_t lostMessages() const { return lost_.count(); }

  private:
    void Post(uint32_t msg, uintptr_t w, intptr_t l);
    void PostStep(int row, intptr_t state, std::string_view reason);
    /// What the keyboard hook posts, seen on its own thread before it reaches the owner.
    bool OnHookMessage(uint32_t msg, uintptr_t w, intptr_t l);
    void Notice(const std::string& text);

    ProgramOptions options_;
    StatusReasons reasons_;  // before operation_, which keeps a pointer to it
    platform::TargetHandle owner_ = 0;
    OrmcsEngine library_;
    ProgramEngineApi& engine_;
    IniSettingsStore store_;
    AddonRegistry registry_;
    CProcessOperation operation_;
    settings::CIniFileLang language_;
    LogFile log_;
    StatusLog statusLog_{log_};  ///< row changes into log_
    RunEndSummary lastStop_;
    LostMessages lost_;
    EmergencyStop stop_;
    DriveHold drive_{stop_, &stop_};
    std::atomic<std::uint32_t> stopKey_{kDefaultStopKey};
    StopKeyLatch stopKeyLatch_;  // the hook's thread only
    StopKeyState stopKeyState_ = StopKeyState::kNoKeyboard;
    platform::TargetHandle hookTarget_ = 0;
    bool settingsOk_ = false;
    bool paused_ = false;
    bool stopped_ = true;
    bool started_ = false;
};

}  // namespace core
