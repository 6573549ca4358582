// rigCTL: the control program's window. Same start-up and core as rigCTL-console; the window
// renders the run loop's messages and turns the user's commands into the core's sequences.
// One copy runs per user: a second start asks the first to show its window and ends.
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/control_program.h"
#include "core/front_end_options.h"
#include "core/instance_names.h"
#include "desktop_actions.h"
#include "installed_dialogs.h"
#include "instance_channel.h"
#include "main_window.h"
#include "notice_feed.h"
#include "platform/instance_lock.h"
#include "platform/termination_signals.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: rigCTL [--settings-dir DIR] [--program-dir DIR] [--instance NAME]\n"
                 "  --settings-dir DIR  settings folder instead of ~/.config/Norvak/ORMIX\n"
                 "  --program-dir DIR   folder with addon/ and Language/ (default: beside "
                 "this program)\n"
                 "  --instance NAME     run a separate copy with its own instance lock, local\n"
                 "                      socket and remote-setting block\n");
}

}  // namespace

int main(int argc, char** argv) {
    core::FrontEndOptions opt;
    if (!core::ParseFrontEndOptions(argc, argv, opt, core::OtherArguments::Leave)) {
        Usage();
        return 2;
    }
    const core::InstanceNames names = core::NamesOfInstance(opt.instance);
    const QString socketPath = QString::fromStdString(platform::InstanceSocketPath(names.lock));
    platform::InstanceLock::Failure lockFailure;
    auto lock = platform::InstanceLock::Acquire(names.lock, &lockFailure);
    if (!lock && !lockFailure.anotherCopy) {
        std::fprintf(stderr, "rigCTL: %s\n", lockFailure.reason.c_str());
        return 1;
    }
    if (!lock) {
        // Another copy runs: bring its window to the front and end without a window.
        QCoreApplication app(argc, argv);
        if (!rigwin::InstanceChannel::AskToShow(socketPath, 3000))
            std::fprintf(stderr, "rigCTL: another copy is running but did not answer\n");
        return 0;
    }

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // Before the run thread starts, so that no signal can end the program without centring.
    const auto termination = platform::TerminationSignals::Install();
    if (!termination) {
        std::fprintf(stderr, "rigCTL: cannot install the signal handlers\n");
        return 1;
    }

    // The core's notices, from its threads to the window (which outlives none of them: the
    // feed is made first and goes last).
    rigwin::NoticeFeed notices;
    core::VirtualKeyboardEscape escape;
    core::ProgramOptions po;
    po.programDir = opt.programDir;
    po.settingsDir = opt.settingsDir;
    po.remoteBlockName = names.remoteBlock;
    po.escape = &escape;
    po.notice = [&notices](std::string_view text) { notices.Add(text); };
    core::ControlProgram program(po);

    dialogs::DialogContext dc;
    dc.language = &program.language();
    dc.registry = &program.registry();
    dc.settingsFolder = opt.settingsDir;
    dc.engine = &program.engine();
    dc.drive = &program.driveHold();
    rigwin::InstalledDialogs settingsDialogs(dc);

    rigwin::DesktopActions actions(opt.programDir, opt.settingsDir);
    rigwin::WindowOptions wo;
    wo.dialogs = &settingsDialogs;
    wo.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    wo.version = RIG_VERSION;
    wo.settingsDir = opt.settingsDir;
    wo.actions = &actions;
    wo.notices = &notices;
    rigwin::MainWindow window(program, wo);
    window.SetOnClosed([] { QCoreApplication::quit(); });

    // SIGINT, SIGTERM, SIGHUP and SIGQUIT close the window the way its close command does. The
    // wake descriptor stays readable once a stop was asked for, so the notifier fires only once.
    QSocketNotifier signalNotifier(termination->wakeDescriptor(), QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &window,
                     [&window, &signalNotifier] {
                         signalNotifier.setEnabled(false);
                         window.close();
                     });

    rigwin::InstanceChannel channel([&window](rigwin::LocalCommand command, int argument) {
        window.OnLocalCommand(command, argument);
    });
    if (!channel.Listen(socketPath))
        std::fprintf(stderr, "rigCTL: cannot listen on %s\n", socketPath.toLocal8Bit().constData());

    window.Start();
    return app.exec();
}
