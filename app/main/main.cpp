// rigCTL: the control program's window. Same start-up and core as rigCTL-console; the window
// renders the run loop's messages and turns the user's commands into the core's sequences.
// One copy runs per user: a second start asks the first to show its window and ends.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/control_program.h"
#include "core/instance_names.h"
#include "desktop_actions.h"
#include "installed_dialogs.h"
#include "instance_channel.h"
#include "main_window.h"
#include "platform/instance_lock.h"
#include "platform/synthetic_keys.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 'q';
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

struct Options {
    std::string instance;
    std::string programDir;
    std::string settingsDir;
};

// Our options; anything else is left to Qt (-platform, -style, ...).
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--settings-dir" && hasValue) {
            o.settingsDir = argv[++i];
        } else if (a == "--program-dir" && hasValue) {
            o.programDir = argv[++i];
        } else if (a == "--instance" && hasValue) {
            o.instance = argv[++i];
        } else if (a == "--help" || a == "-h") {
            return false;
        }
    }
    return true;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: rigCTL [--settings-dir DIR] [--program-dir DIR] [--instance NAME]\n"
                 "  --settings-dir DIR  settings folder instead of ~/.config/Norvak/ORMIX\n"
                 "  --program-dir DIR   folder with addon/ and Language/ (default: beside "
                 "this program)\n"
                 "  --instance NAME     run a separate copy with its own instance lock, local\n"
                 "                      socket and remote-setting block\n");
}

// The driving-time limit presses Escape through the platform's virtual keyboard.
class PlatformEscape final : public core::EscapeKeyPresser {
  public:
    void PressEscape() override { platform::PressEscapeKey(500); }
};

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!Parse(argc, argv, opt)) {
        Usage();
        return 2;
    }
    const core::InstanceNames names = core::NamesOfInstance(opt.instance);
    const QString socketPath = QString::fromStdString(platform::InstanceSocketPath(names.lock));
    auto lock = platform::InstanceLock::Acquire(names.lock);
    if (!lock) {
        // Another copy runs: bring its window to the front and end without a window.
        QCoreApplication app(argc, argv);
        if (!rigwin::InstanceChannel::AskToShow(socketPath, 3000))
            std::fprintf(stderr, "rigCTL: another copy is running but did not answer\n");
        return 0;
    }

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    PlatformEscape escape;
    core::ProgramOptions po;
    po.programDir = opt.programDir;
    po.settingsDir = opt.settingsDir;
    po.remoteBlockName = names.remoteBlock;
    po.escape = &escape;
    core::ControlProgram program(po);

    dialogs::DialogContext dc;
    dc.language = &program.language();
    dc.registry = &program.registry();
    dc.settingsFolder = opt.settingsDir;
    dc.engine = &program.engine();
    rigwin::InstalledDialogs settingsDialogs(dc);

    rigwin::DesktopActions actions(opt.programDir, opt.settingsDir);
    rigwin::WindowOptions wo;
    wo.dialogs = &settingsDialogs;
    wo.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    wo.version = RIG_VERSION;
    wo.settingsDir = opt.settingsDir;
    wo.actions = &actions;
    rigwin::MainWindow window(program, wo);
    window.SetOnClosed([] { QCoreApplication::quit(); });

    // SIGTERM and SIGINT close the window the way its close command does.
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &window, [&window] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        window.close();
    });

    rigwin::InstanceChannel channel(
        [&window](rigwin::LocalCommand command) { window.OnLocalCommand(command); });
    if (!channel.Listen(socketPath))
        std::fprintf(stderr, "rigCTL: cannot listen on %s\n", socketPath.toLocal8Bit().constData());

    window.Start();
    return app.exec();
}
