// rigCTL-console: the control program without windows, for a rig run from a small Linux box or
// over SSH. Same start-up, same core; every status-row and main-state change is printed as a
// time-stamped line. Commands on standard input: s (emergency stop / resume; on a parked rig a
// stop, which keeps it parked), k (park), g (resume from a stop or a park), v (actuator gauge
// on / off; --gauge starts with it on), t and an axis number (test move of that axis, e.g. t3),
// r (reconnect), p (pause / resume), q (quit).
// Ctrl-C, Ctrl-backslash (SIGQUIT), SIGTERM and the hang-up of a closing terminal or SSH session
// (SIGHUP) end it the same orderly way.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_output.h"
#include "console_wake.h"
#include "core/control_program.h"
#include "core/front_end_options.h"
#include "core/hot_keys.h"
#include "core/instance_names.h"
#include "core/status_messages.h"
#include "notice_queue.h"
#include "platform/clock.h"
#include "platform/console_input.h"
#include "platform/instance_lock.h"
#include "platform/message_registry.h"
#include "platform/termination_signals.h"
#include "platform/text.h"
#include "status_view.h"

namespace {

void Usage() {
    std::fprintf(
        stderr,
        "usage: rigCTL-console [--settings-dir DIR] [--program-dir DIR] [--instance NAME]\n"
        "                      [--gauge]\n"
        "  --settings-dir DIR  settings folder instead of ~/.config/Norvak/ORMIX\n"
        "  --program-dir DIR   folder with addon/ and Language/ (default: beside "
        "this program)\n"
        "  --instance NAME     run a separate copy: its own instance lock and remote-setting\n"
        "                      block (two rigs on one machine, tests)\n"
        "  --gauge             print the actuator gauge as a line every second (v on a\n"
        "                      terminal shows it in place)\n"
        "commands while running: s emergency stop/resume, k park, g resume (also a park),\n"
        "  v actuator gauge on/off, t1..t8 test move of an axis, r reconnect, p pause/resume,\n"
        "  q quit\n");
}

console::ConsoleOutput& Output() {
    static console::ConsoleOutput output(platform::StandardOutputIsTerminal());
    return output;
}

void Print(const std::string& line) {
    Output().Line(line);
}

// Posted to the status queue when notices wait to be printed (a number no core message uses).
constexpr std::uint32_t kNoticesWaiting = 0x83F0;

// Pausing ends the run: say what that did to the rig.
void TogglePause(core::ControlProgram& program) {
    program.SetPaused(!program.paused());
    if (program.paused())
        Print("paused: " + core::DescribeRunEnd(program.lastStop()));
}

}  // namespace

int main(int argc, char** argv) {
    core::FrontEndOptions opt;
    if (!core::ParseFrontEndOptions(argc, argv, opt, core::OtherArguments::Refuse)) {
        Usage();
        return 2;
    }
    const core::InstanceNames names = core::NamesOfInstance(opt.instance);
    platform::InstanceLock::Failure lockFailure;
    auto lock = platform::InstanceLock::Acquire(names.lock, &lockFailure);
    if (!lock) {
        std::fprintf(stderr, "rigCTL-console: %s\n", lockFailure.reason.c_str());
        return 1;
    }

    // Before the run thread starts, so that no signal can end the program without centring.
    const auto signals = platform::TerminationSignals::Install();
    if (!signals) {
        std::fprintf(stderr, "rigCTL-console: cannot install the signal handlers\n");
        return 1;
    }

    platform::MessageQueue queue;
    // The core's notices come mostly from the run thread, which must never wait for the output:
    // they are queued and printed by this loop, woken by a message on the status queue.
    console::NoticeQueue notices;
    core::VirtualKeyboardEscape escape;
    core::ProgramOptions po;
    po.programDir = opt.programDir;
    po.settingsDir = opt.settingsDir;
    po.remoteBlockName = names.remoteBlock;
    po.escape = &escape;
    po.notice = [&notices, wake = queue.handle()](std::string_view text) {
        if (notices.Add(console::TimeStamp(), text))
            platform::PostMessage(wake, kNoticesWaiting, 0, 0);
    };
    core::ControlProgram program(po);
    const auto printNotices = [&notices] {
        const console::NoticeQueue::Taken taken = notices.Take();
        for (const auto& n : taken.notices)
            Output().StampedLine(n.stamp, n.text);
        if (taken.dropped > 0)
            Print(std::to_string(taken.dropped) +
                  " more notices were not shown: the output did not keep up");
    };

    Print(
        "rigCTL-console starting (s emergency stop/resume, v actuator gauge, r reconnect, p "
        "pause/resume, q quit)");
    const bool settingsOk = program.Startup(queue.handle());
    console::StatusView view(program.language(), program.RunComType());
    if (!settingsOk)
        Print("settings could not be read: the run loop is not started");

    console::GaugeDisplay gauge(Output(), program.operation().actuatorView());
    if (opt.gauge) {
        gauge.UseLines();  // a line every second, also on a terminal
        gauge.SetOn(true, platform::NowMs());
    }

    bool quit = false;
    bool stdinOpen = true;
    core::HotKeyDecoder hotKeys;
    console::WakePlan wake;
    const int queueWake = queue.wakeDescriptor();
    bool testMoveKey = false;  // `t` came: the axis number follows
    while (!quit) {
        // Sleeps until input, a signal, a status message, a folded line's time or the gauge's
        // next line: no wake-ups while nothing happens.
        const uint64_t now = platform::NowMs();
        int timeout = wake.TimeoutMs(now, view.NextDueMs(), queueWake >= 0);
        const int gaugeDue = gauge.MsUntilDue(now);
        if (gaugeDue >= 0 && (timeout < 0 || gaugeDue < timeout))
            timeout = gaugeDue;
        const platform::ConsoleEvents ev = platform::WaitForConsole(
            *signals, stdinOpen, timeout, wake.WatchQueue(now) ? queueWake : -1);
        if (ev.queueReady)
            wake.QueueWoke(platform::NowMs());
        if (ev.stopRequested) {
            Print(signals->StopReason() + " received: stopping");
            quit = true;
        }
        // End of input (e.g. started from a script): keep running until a signal.
        if (ev.inputEnded)
            stdinOpen = false;
        for (const char c : ev.input) {
            if (testMoveKey && c != ' ') {
                testMoveKey = false;
                if (c >= '1' && c <= '8') {
                    program.RequestTestMove(c - '0', "console");
                    continue;
                }
                Print("test move: t and the axis number, e.g. t3");
            }
            switch (c) {
                case 's':
                    if (program.emergencyStop().parking() && !program.emergencyStop().testMove())
                        Print("parked: the rig stays at its park positions (g resumes)");
                    program.emergencyStop().Toggle("console");
                    break;
                case 'g':
                    program.emergencyStop().Release("console");
                    break;
                case 'k':
                    program.emergencyStop().Park("console");
                    break;
                case 'v':
                    gauge.SetOn(!gauge.on(), platform::NowMs());
                    break;
                case 't':
                    testMoveKey = true;
                    break;
                case 'r':
                    Print("reconnect");
                    program.RestartSequence();
                    break;
                case 'p':
                    Print(program.paused() ? "resume" : "pause");
                    TogglePause(program);
                    break;
                case 'q':
                    quit = true;
                    break;
                default:
                    break;
            }
        }
        printNotices();
        gauge.Poll(platform::NowMs());
        for (const std::string& line : view.Due(platform::NowMs()))
            Print("step " + line);
        std::vector<platform::Message> messages;
        if (wake.TakeQueue(platform::NowMs())) {
            messages = queue.Drain();
            wake.Took(messages.size(), platform::NowMs());
        }
        for (const platform::Message& m : messages) {
            switch (m.msg) {
                case core::WM_RIG_STEP_STATE:
                    // The row and a ticket for its reason share wParam.
                    for (const std::string& line :
                         view.ApplyStep(core::StatusReasons::Row(m.wparam), m.lparam,
                                        platform::NowMs(), program.reasons().Reason(m.wparam)))
                        Print("step " + line);
                    break;
                case core::WM_RIG_MAIN_STATE: {
                    VehicleInfo game{};
                    program.registry().GetCurrentGame(game);
                    const std::string line =
                        view.ApplyMain(static_cast<int>(m.wparam),
                                       std::u16string(platform::FixedView(game.gameTitle)));
                    if (!line.empty())
                        Print("main " + line);
                    break;
                }
                case core::WM_RIG_VEHICLE: {
                    VehicleInfo game{};
                    program.registry().GetCurrentGame(game);
                    Print("vehicle \"" +
                          platform::Utf16ToUtf8(platform::FixedView(game.vehicleName)) + "\"");
                    break;
                }
                case core::WM_RIG_EMERGENCY_STOP:
                    if (m.wparam != 0 && program.emergencyStop().testMove()) {
                        Print(
                            "test move: telemetry no longer followed (s ends the move and "
                            "returns every actuator to its centre)");
                        break;
                    }
                    if (m.wparam != 0 && program.emergencyStop().parking()) {
                        Print(
                            "parked: telemetry no longer followed, actuators held at their park "
                            "positions (g resumes)");
                        break;
                    }
                    Print(m.wparam != 0 ? "EMERGENCY STOP: telemetry no longer followed, actuators "
                                          "returning to their centres and held there (s resumes)"
                                        : "emergency stop released: following telemetry again");
                    break;
                case core::WM_RIG_SUPPORT_MOTION:
                    Print("support motion set " + std::to_string(m.wparam));
                    break;
                case core::WM_RIG_HOOK_KEY:
                    switch (hotKeys.OnKey(static_cast<uint32_t>(m.wparam),
                                          static_cast<uint32_t>(m.lparam), platform::NowMs())) {
                        case core::HotKeyCommand::kReconnect:
                            Print("hot-key: reconnect");
                            program.RestartSequence();
                            break;
                        case core::HotKeyCommand::kTogglePause:
                            Print(program.paused() ? "hot-key: resume" : "hot-key: pause");
                            TogglePause(program);
                            break;
                        case core::HotKeyCommand::kManagement:  // a dialog: windows only
                        case core::HotKeyCommand::kNone:
                            break;
                    }
                    break;
                default:
                    break;
            }
        }
    }
    const core::RunEndSummary end = program.Shutdown();
    printNotices();
    for (const std::string& line : view.Flush(platform::NowMs()))
        Print("step " + line);
    // Say what ending the run did, not what it would have done with a board attached.
    Print("stopped: " + core::DescribeRunEnd(end));
    return 0;
}
