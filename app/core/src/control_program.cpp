/*
 * Runs the rig program's lifetime: it wires the motion engine, the addon registry, the settings
 * store, the run (operation_), the drive holder and the emergency stop together, and reports
 * progress to a front end through posted messages. Startup reads language, addons and settings in
 * a fixed order, and stops at the first failure. If every step passes, it starts the run unless
 * paused. Stopping, restarting and pausing go through StopSequence and RestartSequence. A drive
 * holder (a setting dialog, a test move or shutdown) blocks those while it holds the rig, and
 * Shutdown tears everything down in reverse order.
 */
#include "core/control_program.h"

#include <algorithm>

#include "core/field_bus_fallback.h"
#include "core/link_capacity.h"
#include "core/status_messages.h"
#include "platform/keyboard_input.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/users.h"
#include "settings/hardware_setting_files.h"
#include "settings/main_setting.h"
#include "settings/management_password.h"
#include "settings/rig_safety_setting.h"
#include "settings/setting_check.h"
#include "settings/setting_paths.h"

namespace core {

// The initialisers read options_, not the parameter, because the parameter has been moved from;
// engine_ is the caller's engine when one is given, else the program's own library_.
ControlProgram::ControlProgram(ProgramOptions options)
    : options_(std::move(options)),
      engine_(options_.engine != nullptr ? *options_.engine : library_),
      store_(options_.settingsDir),
      operation_(engine_, registry_, options_.remoteBlockName) {
    if (options_.programDir.empty())
        options_.programDir = platform::ProgramDir();
    // From here on the registry loads and saves game settings and user motions through store_.
    registry_.SetStore(&store_);
    operation_.SetPasswordCheck(
        [](std::u16string_view pw) { return settings::CheckManagementPassword(pw); });
    operation_.SetEscapeKey(options_.escape);
    operation_.SetStatusReasons(&reasons_);
    operation_.SetLostMessages(&lost_);
    operation_.SetEmergencyStop(&stop_);
    operation_.SetMotionGate(&drive_.runMayDrive());
    // Every change of holder is logged and wakes the run so it notices the new holder.
    drive_.SetListener([this](DriveHolder holder) {
        log_.Write(1, true, "rig held by %s\r\n", DriveHolderName(holder).c_str());
        operation_.WakeRun();
    });
    drive_.SetRefusal([this](const std::string& why) { Notice(why); });
    // The front end is told of each stop change: w is 1 when engaged, 0 when released.
    stop_.SetListener([this](bool engaged, std::string_view source) {
        log_.Write(1, true, "emergency stop %s (%.*s)\r\n", engaged ? "engaged" : "released",
                   static_cast<int>(source.size()), source.data());
        Post(WM_RIG_EMERGENCY_STOP, engaged ? 1 : 0, 0);
    });
    operation_.SetStatusLog(&statusLog_);
    operation_.SetNotice([this](std::string_view text) {
        log_.WriteLine(1, text);
        if (options_.notice)
            options_.notice(text);
    });
}

ControlProgram::~ControlProgram() {
    if (started_)
        Shutdown();
}

void ControlProgram::Post(uint32_t msg, uintptr_t w, intptr_t l) {
    // lost_ counts messages the front end did not take; Shutdown logs that count.
    StatusPoster(owner_, nullptr, &lost_).Post(msg, w, l);
}

// The status log always records the step; a message goes out only once an owner is set, with the
// reason attached through reasons_ and its handle carried in w.
void ControlProgram::PostStep(int row, intptr_t state, std::string_view reason) {
    statusLog_.Step(row, state, reason);
    if (owner_ != 0)
        Post(WM_RIG_STEP_STATE, StatusReasons::Attach(&reasons_, row, reason), state);
}

void ControlProgram::Notice(const std::string& text) {
    log_.WriteLine(1, text);
    if (options_.notice)
        options_.notice(text);
}

bool ControlProgram::RequestTestMove(int axis, std::string_view source) {
    std::string refusal;
    // Refusals are checked in order: a holder first, then the axis range, then whether the run is
    // going.
    if (drive_.held()) {
        refusal = "test move refused: " + DriveHolderName(drive_.holder()) + " has the rig";
    } else if (axis < 1 || axis > kTestMoveAxes) {
        refusal =
            "test move refused: the axis is a number from 1 to " + std::to_string(kTestMoveAxes);
    } else if (!operation_.IsRunning()) {
        refusal = "test move of axis " + std::to_string(axis) +
                  " refused: the run is not going (paused, or the settings could not be read)";
    }
    if (!refusal.empty()) {
        log_.Write(1, true, "%s", refusal.c_str());
        if (options_.notice)
            options_.notice(refusal);
        return false;
    }
    // Only a request that passed every check reaches the emergency stop, which carries out the
    // move.
    return stop_.RequestTestMove(axis, source);
}

bool ControlProgram::OnHookMessage(uint32_t msg, uintptr_t w, intptr_t l) {
    // The stop is engaged here, on the hook's thread: waiting for the front end's event loop
    // would add its whole wake-up time to the stop. The same key resumes a plain stop (see
    // StopKeyLatch for when).
    const std::uint32_t key = stopKey_.load();
    // A stop key of 0 means turned off, so no message can match it.
    if (msg == WM_RIG_HOOK_KEY && key != 0 && w == key) {
        // The bit tells key-up from key-down: a clear bit is a press.
        constexpr std::intptr_t kKeyUpFlag = 128;
        const StopKeyContext context{stop_.engaged(), stop_.parking(), stop_.testMove(),
                                     stop_.engagedAtUs()};
        switch (stopKeyLatch_.OnKey((l & kKeyUpFlag) == 0, MonotonicMicroseconds(), context)) {
            case StopKeyAction::kEngage:
                stop_.Engage("hot key");
                break;
            case StopKeyAction::kRelease:
                stop_.Release("hot key");
                break;
            case StopKeyAction::kKeepRest:
                Notice("stop key: the rig is parked and stays there (resume releases a park)");
                break;
            case StopKeyAction::kNone:
                break;
        }
    }
    // Every hook message, the stop key included, is passed on to the owner.
    return platform::PostMessage(owner_, msg, w, l);
}

bool ControlProgram::Startup(platform::TargetHandle owner) {
    owner_ = owner;
    started_ = true;
    // The front end learns of preparing before any file is touched.
    Post(WM_RIG_MAIN_STATE, kMainPreparing, 0);
    if (platform::TakesEveryUsersObjects()) {
        // Said once: root follows games, shared memory and processes of every account, which a
        // user's own program never does.
        const std::string_view text =
            "running as root: games, shared memory and processes of every user are taken, not "
            "only root's own";
        log_.WriteLine(1, text);
        if (options_.notice)
            options_.notice(text);
    }
    // Hot-keys need read access to the keyboards; without it the program runs without them.
    // The hook posts to a target of ours, which passes every key on to the owner.
    hookTarget_ = platform::RegisterTarget(
        [this](uint32_t msg, uintptr_t w, intptr_t l) { return OnHookMessage(msg, w, l); });
    // A hook that does not start leaves keyboardRead false; the program still runs, but without
    // hot-keys.
    const bool keyboardRead = engine_.StartHook(hookTarget_) == 0;
    Post(WM_RIG_STEP_STATE, kStepSettingRead, kStateStarted);
    registry_.SetCurrentGame(VehicleInfo{});

    // The first step that fails names itself in the settings row's reason.
    std::string why;
    // Only the first failure is kept, and the returned result lets later steps be chained with &&
    // so they are skipped. Example: a language file that reads but addons that fail leaves the
    // addon message in why, and the settings files are never read.
    auto check = [&why](bool passed, const std::string& failure) {
        if (!passed && why.empty())
            why = failure;
        return passed;
    };
    // This folder is used only for messages and for the log.
    const auto settingsFolder =
        options_.settingsDir.empty() ? platform::UserSettingsDir() : options_.settingsDir;
    bool ok = check(language_.BuildPath(options_.programDir) == 1 && language_.Load() == 1,
                    "the language file under " + (options_.programDir / "Language").string() +
                        " could not be read");
    ok = ok && check(registry_.LoadAddons(options_.programDir / "addon") == 1,
                     "no usable game addon in " + (options_.programDir / "addon").string());

    // The safety section is optional: a file without it keeps the defaults.
    settings::RigSafetySetting safety;
    settings::CIniFileRigSafety safetyFile;
    // The safety file is read even after an earlier failure, and its load result is ignored:
    // whatever it does not set keeps the defaults.
    if (safetyFile.BuildPath(options_.settingsDir) == 1)
        safetyFile.Load(&safety);
    stopKey_.store(safety.stopKey);
    // The state is tested in order: a key of 0 is turned off, then a key not on the keyboard, then
    // whether the hook could read the keyboards.
    stopKeyState_ = safety.stopKey == 0                                ? StopKeyState::kTurnedOff
                    : !platform::KeyboardHasVirtualKey(safety.stopKey) ? StopKeyState::kNoSuchKey
                    : keyboardRead                                     ? StopKeyState::kWorks
                                                                       : StopKeyState::kNoKeyboard;
    operation_.SetParkPositions(safety.park);

    settings::MainSetting main = settings::DefaultMainSetting();
    ComSetting com = settings::DefaultComSetting();
    ActuatorSetting actuator = settings::DefaultActuatorSetting();
    // Each settings file is read only if every earlier step passed.
    if (ok) {
        settings::CIniFileMainSetting file;
        ok = check(file.BuildPath(options_.settingsDir) == 1 && file.Load(&main) == 1,
                   "the main settings in " + settingsFolder.string() + " could not be read");
    }
    if (ok) {
        settings::CIniFileComSetting file;
        ok = check(
            file.BuildPath(options_.settingsDir) == 1 && file.Load(&com) == 1,
            "the communication settings in " + settingsFolder.string() + " could not be read");
    }
    if (ok) {
        settings::CIniFileActuatorSetting file;
        ok = check(file.BuildPath(options_.settingsDir) == 1 && file.Load(&actuator) == 1,
                   "the actuator settings in " + settingsFolder.string() + " could not be read") &&
             check(engine_.SetActuatorSetting(&actuator) != -1,
                   "the motion engine refused the actuator settings");
        // These run even when the actuator file or the engine just refused, so operation_ gets
        // whatever actuator holds then.
        operation_.SetFramesPerTick(FramesPerTick(actuator));
        operation_.SetActuatorLayout(actuator);
    }
    ok = ok && check(registry_.LoadUserMotions(),
                     "the user motions in " + settingsFolder.string() + " could not be read");
    std::string logError;
    // The log is opened only when every step passed and USE_LOG is set; otherwise logOpen is true
    // without trying.
    const bool logOpen = !(ok && main.USE_LOG) || log_.Open(settingsFolder, &logError);
    statusLog_.Reset();

    // Field-bus drivers: a transport whose driver is missing falls back to serial for the run
    // only; the registry keeps the stored TYPE, so a saved communication setting keeps it too.
    engine_.LoadLibECat();
    engine_.LoadLibMNet();
    const FieldBusDrivers drivers{engine_.IsLoadLibECat() != 0, engine_.IsLoadLibMNet() != 0};
    registry_.SetFieldBusDrivers(drivers);
    if (com.INTERNALOUT_USE)
        engine_.CreateInternal();

    // A usable start that still met a missing, unusable or hand-misedited file says so once;
    // the file itself is left as it is. Every note goes to the log, the first to the row.
    std::vector<std::string> notes;  // the program's own, then the file review's
    if (std::string note = FieldBusFallbackNote(com.TYPE, drivers, engine_.DriverFolder());
        !note.empty())
        notes.push_back(std::move(note));
    if (!logOpen)
        notes.push_back("USE_LOG=1, but the log file cannot be opened: " + logError);
    // Everything before this index is the program's own note; the review's notes follow.
    const std::size_t ownNotes = notes.size();
    for (std::string& note : settings::ReviewSettingFile(
             settingsFolder / platform::Utf16ToUtf8(settings::kSettingFileName)))
        notes.push_back(std::move(note));
    for (const auto& note : notes)
        log_.WriteLine(3, "Setting: " + note);
    // The row shows the program's own notes and the file review's first; the rest of the
    // review is one command away.
    if (ok && !notes.empty()) {
        // Example: 2 notes of the program's own and 5 in all shows 3, joined by "; ", then " (2
        // more: rig-settings check)". why is empty here, because any failure would have made ok
        // false.
        const std::size_t shown = std::min(notes.size(), ownNotes + 1);
        for (std::size_t i = 0; i < shown; ++i)
            why += (i == 0 ? "" : "; ") + notes[i];
        if (notes.size() > shown)
            why += " (" + std::to_string(notes.size() - shown) + " more: rig-settings check)";
    }
    // The settings row goes out failed or ok before the early return, so a failed start is still
    // reported.
    settingsOk_ = ok;
    PostStep(kStepSettingRead, ok ? kStateOk : kStateFailed, why);

    // The registry gets these even on failure, so it never holds settings older than this start.
    registry_.SetComSetting(com);
    MainFlags flags;
    flags.useUserMotion = main.USE_USERMOTION;
    flags.useLog = main.USE_LOG;
    flags.debug = main.DEBUG;
    registry_.SetMainFlags(flags);
    operation_.SetActuatorType(actuator.OM);

    if (!ok)
        return false;
    // The row is posted again once the registry holds the settings.
    PostStep(kStepSettingRead, kStateOk, why);
    // A paused program reads its settings but does not start a run until it is resumed.
    if (paused_) {
        Post(WM_RIG_MAIN_STATE, kMainStopped, 0);
    } else {
        StopSequence();
        Post(WM_RIG_STEP_STATE, kStepProcessStart, kStateStarted);
        // A failed start puts the run's own reason on the row.
        const int started = operation_.Start(owner_);
        PostStep(kStepProcessStart, started ? kStateOk : kStateFailed,
                 started ? std::string() : operation_.startFailure());
        stopped_ = false;
    }
    return true;
}

int ControlProgram::RunComType() const {
    // This is the TYPE the run uses after the driver fallback, not the stored one.
    return registry_.GetRunComSetting().TYPE;
}

RunEndSummary ControlProgram::Shutdown() {
    // A second call returns an empty summary; the destructor relies on this.
    if (!started_)
        return {};
    started_ = false;
    // From here on nothing drives the rig: a holder's command in flight ends first, later ones
    // are refused, and no restart starts a run.
    drive_.Take(DriveHolder::kShutdown);
    // The hook is ended before its target is unregistered, and both happen before the run stops.
    engine_.EndHook();
    platform::UnregisterTarget(hookTarget_);
    hookTarget_ = 0;
    const RunEndSummary summary = operation_.Stop();
    engine_.CloseControlMiconEX();
    engine_.FreeLibECat();
    engine_.FreeLibMNet();
    engine_.CloseInternal();
    // The addons are unloaded only after the run has stopped and the engine's links are closed.
    registry_.UnloadAddons();
    if (lost_.count() != 0) {
        log_.Write(1, true, "%llu status messages were lost: the front end did not take them\r\n",
                   static_cast<unsigned long long>(lost_.count()));
    }
    // The lost-message count is logged before the log closes.
    log_.Close();
    return summary;
}

void ControlProgram::StopSequence() {
    // The end summary of this stop is kept in lastStop_.
    lastStop_ = operation_.Stop();
    stopped_ = true;
    Post(WM_RIG_STEP_STATE, kStepSettingRead, kStateOk);
    // The main state is stopped when paused, and preparing when a start is meant to follow.
    Post(WM_RIG_MAIN_STATE, paused_ ? kMainStopped : kMainPreparing, 0);
}

bool ControlProgram::RestartSequence() {
    // Nothing restarts after shutdown has taken the rig.
    if (!started_ || drive_.shutDown())
        return false;
    if (drive_.held()) {
        Notice("restart refused: " + DriveHolderName(drive_.holder()) + " has the rig");
        return false;
    }
    Post(WM_RIG_STEP_STATE, kStepSettingRead, kStateOk);
    // While paused a restart only reports the stop and counts as success.
    if (paused_) {
        Post(WM_RIG_MAIN_STATE, kMainStopped, 0);
        return true;
    }
    StopSequence();
    Post(WM_RIG_STEP_STATE, kStepProcessStart, kStateStarted);
    const int started = operation_.Start(owner_);
    PostStep(kStepProcessStart, started ? kStateOk : kStateFailed,
             started ? std::string() : operation_.startFailure());
    stopped_ = false;
    return true;
}

bool ControlProgram::SetPaused(bool paused) {
    if (!started_ || drive_.shutDown())
        return false;
    // Asking for the state already in force succeeds and does nothing.
    if (paused == paused_)
        return true;
    if (drive_.held()) {
        Notice(std::string(paused ? "pause" : "resume") +
               " refused: " + DriveHolderName(drive_.holder()) + " has the rig");
        return false;
    }
    if (paused) {
        // The flag is set before StopSequence so that it posts kMainStopped.
        paused_ = true;
        StopSequence();
    } else {
        // The flag is cleared first, or RestartSequence would only report the stop.
        paused_ = false;
        RestartSequence();
    }
    return true;
}

bool ControlProgram::BeginHold(DriveHolder who, HeldRun run) {
    if (!started_ || drive_.shutDown())
        return false;
    // Take fails while another holder has the rig.
    if (!drive_.Take(who)) {
        Notice(DriveHolderName(who) + " not started: " + DriveHolderName(drive_.holder()) +
               " has the rig");
        return false;
    }
    // kStopRun stops the run for the length of the hold; other holds leave it going.
    if (run == HeldRun::kStopRun)
        StopSequence();
    return true;
}

void ControlProgram::EndHold(DriveHolder who, HeldRun run) {
    // The hold is given up before the restart, so RestartSequence does not find the rig held.
    if (!drive_.Give(who))
        return;  // not its hold, or shut down meanwhile
    if (run == HeldRun::kStopRun)
        RestartSequence();
}

bool ControlProgram::RunSettingDialog(HeldRun run, const std::function<void()>& dialog) {
    if (!BeginHold(DriveHolder::kSettingDialog, run))
        return false;
    // The dialog runs on this thread, between taking the hold and giving it back.
    dialog();
    EndHold(DriveHolder::kSettingDialog, run);
    return true;
}

}  // namespace core
