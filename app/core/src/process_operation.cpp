#include "core/process_operation.h"

#include <system_error>

#include "platform/thread.h"

namespace core {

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

int CProcessOperation::Start(platform::TargetHandle owner) {
    if (thread_.joinable() || owner == 0)
        return 0;
    motionEnabled_.store(1);
    if (!remote_.Open())
        return 0;
    stop_.store(0);
    lastEnd_ = RunEndSummary{};
    RunEnvironment env;
    env.owner = owner;
    env.reasons = reasons_;
    env.motionEnabled = &motionEnabled_;
    env.passwordCheck = passwordCheck_;
    env.escape = escape_;
    env.lostMessages = lostMessages_;
    try {
        thread_ = std::thread(&CProcessOperation::RunThread, this, std::move(env));
    } catch (const std::system_error&) {
        remote_.Close();
        return 0;
    }
    return 1;
}

RunEndSummary CProcessOperation::Stop() {
    // The field-bus driver is not safe to enter from two threads: its stop call is made by the
    // run thread itself as the run ends (RunMachine::End), never from here.
    stop_.store(1);
    RunEndSummary summary;
    if (thread_.joinable()) {
        thread_.join();
        summary = lastEnd_;  // written by the thread before it ended
    }
    const bool blockWasOpen = remote_.IsOpen();
    remote_.Close();
    summary.blockRemoved = blockWasOpen && !remote_.IsOpen();
    return summary;
}

void CProcessOperation::RunThread(RunEnvironment env) {
    platform::SetCurrentThreadName("rig-run");
    // Time-critical when the system allows it; otherwise the loop carries on at normal priority.
    platform::RequestRealtimePriority();
    RunMachine machine(engine_, registry_, remote_, std::move(env));
    machine.Begin();
    for (;;) {
        machine.Pass();
        platform::BeginTimerResolution(1);
        platform::SleepMs(1);
        platform::EndTimerResolution(1);
        if (stop_.load())
            break;
    }
    lastEnd_ = machine.End();
}

}  // namespace core
