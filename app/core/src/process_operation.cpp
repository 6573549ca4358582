#include "core/process_operation.h"

#include <system_error>

#include "core/status_messages.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace core {
namespace {

// Passes in a row the run loop takes without sleeping when the machine asks for one at once.
constexpr int kPassesWithoutRest = 16;
// Wake-ups by the game's data descriptor in one tick's wait for its sample. An adapter takes at
// least one datagram per data call, so a game sending many packets without motion uses a few;
// a descriptor that stays readable (an addon that takes nothing) stops being waited on after
// these, and the tick waits for its deadline alone.
constexpr int kDataWakesPerTick = 64;

}  // namespace

CProcessOperation::CProcessOperation(EngineApi& engine, AddonRegistry& registry,
                                     std::string remoteBlockName)
    : engine_(engine), registry_(registry), remote_(std::move(remoteBlockName)) {}

CProcessOperation::~CProcessOperation() {
    Stop();
    remote_.Close();
}

void CProcessOperation::SetPasswordCheck(std::function<bool(std::u16string_view)> check) {
    passwordCheck_ = std::move(check);
}

void CProcessOperation::SetEscapeKey(EscapeKeyPresser* escape) {
    escape_ = escape;
}

void CProcessOperation::SetNotice(std::function<void(std::string_view)> notice) {
    notice_ = std::move(notice);
}

int CProcessOperation::Start(platform::TargetHandle owner) {
    if (thread_.joinable() || owner == 0)
        return 0;
    std::string reason;
    const bool blockOpen = remote_.Open(&reason);
    if (blockOpen && !remote_.nameNote().empty() && notice_)
        notice_(remote_.nameNote());
    if (!blockOpen) {
        reason += "; retrying every " + std::to_string(kBlockRetryMs / 1000) + " s";
        if (notice_)
            notice_("run loop not started: " + reason);
    }
    SetStartFailure(blockOpen ? std::string() : reason);
    blockOpen_.store(blockOpen);
    stop_.store(0);
    lastEnd_ = RunEndSummary{};
    RunEnvironment env;
    env.owner = owner;
    env.reasons = reasons_;
    env.motionEnabled = motionGate_;
    env.stop = emergencyStop_;
    env.park = park_;
    env.passwordCheck = passwordCheck_;
    env.escape = escape_;
    env.lostMessages = lostMessages_;
    env.notice = notice_;
    env.framesPerTick = framesPerTick_;
    env.statusLog = statusLog_;
    env.actuatorType = actuatorType_;
    env.view = &view_;
    env.viewLayout = ActuatorViewOfLayout(layout_, park_);
    try {
        thread_ = std::thread(&CProcessOperation::RunThread, this, std::move(env));
    } catch (const std::system_error&) {
        remote_.Close();
        blockOpen_.store(false);
        return 0;
    }
    return blockOpen ? 1 : 0;
}

std::string CProcessOperation::startFailure() const {
    std::lock_guard lock(startFailureMutex_);
    return startFailure_;
}

void CProcessOperation::SetStartFailure(std::string text) {
    std::lock_guard lock(startFailureMutex_);
    startFailure_ = std::move(text);
}

bool CProcessOperation::WaitForBlock(const RunEnvironment& env) {
    // The name is taken (another copy, a client, a file of another program): try again every
    // few seconds until it is free or the run is stopped.
    StatusPoster status(env.owner, env.reasons, env.lostMessages, env.statusLog);
    std::string lastReason;
    for (;;) {
        for (int waited = 0; waited < kBlockRetryMs; waited += 50) {
            if (stop_.load())
                return false;
            platform::SleepMs(50);
        }
        status.Step(kStepProcessStart, kStateStarted);
        std::string reason;
        if (remote_.Open(&reason)) {
            SetStartFailure({});
            blockOpen_.store(true);
            status.Step(kStepProcessStart, kStateOk);
            if (env.notice)
                env.notice(remote_.nameNote().empty()
                               ? "run loop started: the remote-setting block is free again"
                               : "run loop started: " + remote_.nameNote());
            return true;
        }
        SetStartFailure(reason);
        status.Step(kStepProcessStart, kStateFailed, reason);
        if (reason != lastReason && env.notice)
            env.notice("run loop not started: " + reason);
        lastReason = reason;
    }
}

RunEndSummary CProcessOperation::Stop() {
    // The field-bus driver is not safe to enter from two threads: its stop call is made by the
    // run thread itself as the run ends (RunMachine::End), never from here.
    stop_.store(1);
    sleeper_.Wake();
    RunEndSummary summary;
    if (thread_.joinable()) {
        thread_.join();
        summary = lastEnd_;  // written by the thread before it ended
    }
    const bool blockWasOpen = remote_.IsOpen();
    remote_.Close();
    blockOpen_.store(false);
    summary.blockRemoved = blockWasOpen && !remote_.IsOpen();
    return summary;
}

void CProcessOperation::RunThread(RunEnvironment env) {
    platform::SetCurrentThreadName("rig-run");
    // Time-critical when the system allows it; otherwise the loop carries on at normal priority.
    platform::RequestRealtimePriority();
    if (!blockOpen_.load() && !WaitForBlock(env)) {
        lastEnd_ = RunEndSummary{};  // stopped while waiting: no run was going
        return;
    }
    RunMachine machine(engine_, registry_, remote_, std::move(env));
    machine.Begin();
    // Passes run when the machine next needs one (the tick's absolute deadline, a reply poll,
    // a timer slot), not every millisecond: ticks keep their period without a 1 ms lag, and a
    // run that waits for a game or a board sleeps. A machine that keeps asking for a pass at
    // once (it should not) still gets a millisecond's rest after a few.
    // While a tick waits for its sample, the sleep also ends when the game's data arrives, so
    // the sample is taken and sent at once instead of inside a blocking data call.
    int passesWithoutRest = 0;
    int dataWakes = 0;
    for (;;) {
        machine.Pass();
        if (stop_.load())
            break;
        uint64_t due = machine.NextPassDueMs();
        const uint64_t now = platform::NowMs();
        if (due <= now && ++passesWithoutRest < kPassesWithoutRest)
            continue;
        if (due <= now)
            due = now + 1;
        passesWithoutRest = 0;
        int dataFd = machine.DataWaitDescriptor();
        if (dataFd < 0)
            dataWakes = 0;
        else if (++dataWakes > kDataWakesPerTick)
            dataFd = -1;
        sleeper_.SleepUntilMs(due, dataFd);
        if (stop_.load())
            break;
    }
    lastEnd_ = machine.End();
}

}  // namespace core
