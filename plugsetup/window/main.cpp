// plugsetup: installs the system's game-side plug-ins into the games that need one. Finds the
// games in Steam's libraries (or where the user points), compares the shipped plug-in with the
// installed one and installs, updates or removes it. One copy runs per user: a second start
// asks the first to show its window and ends.
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "installer_window.h"
#include "instance_channel.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/termination_signals.h"
#include "plugsetup/installer.h"
#include "plugsetup/steam_libraries.h"
#include "settings/ini_file_lang.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: plugsetup [--settings-dir DIR] [--program-dir DIR]\n"
                 "  --settings-dir DIR  folder of plugsetup.ini instead of ~/.config/Norvak/ORMIX\n"
                 "  --program-dir DIR   folder with Plugins/ and Language/ (default: beside "
                 "this program)\n");
}

struct Options {
    std::filesystem::path settingsDir;
    std::filesystem::path programDir;
};

bool Parse(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--settings-dir") == 0 && hasValue)
            opt.settingsDir = argv[++i];
        else if (std::strcmp(argv[i], "--program-dir") == 0 && hasValue)
            opt.programDir = argv[++i];
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!Parse(argc, argv, opt)) {
        Usage();
        return 2;
    }
    const char* lockName = "plugsetup";
    const QString socketPath = QString::fromStdString(platform::InstanceSocketPath(lockName));
    auto lock = platform::InstanceLock::Acquire(lockName);
    if (!lock) {
        // Another copy runs: bring its window to the front and end without a window.
        QCoreApplication app(argc, argv);
        if (!rigwin::InstanceChannel::AskToShow(socketPath, 3000))
            std::fprintf(stderr, "plugsetup: another copy is running but did not answer\n");
        return 0;
    }

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const auto termination = platform::TerminationSignals::Install();
    if (!termination) {
        std::fprintf(stderr, "plugsetup: cannot install the signal handlers\n");
        return 1;
    }

    const std::filesystem::path programDir =
        opt.programDir.empty() ? platform::ProgramDir() : opt.programDir;
    const std::filesystem::path settingsDir =
        opt.settingsDir.empty() ? platform::UserSettingsDir() : opt.settingsDir;
    const std::filesystem::path settingsFile = settingsDir / plugsetup::kSettingsFileName;

    settings::CIniFileLang language;
    if (language.BuildPath(programDir) == 1)
        language.Load();

    plugsetup::Installer installer(programDir / "Plugins",
                                   plugsetup::SteamLibraryFolders(platform::HomeDir()));
    installer.LoadInstallPaths(settingsFile);
    installer.ScanAll();

    plugsetup::InstallerWindow window(installer, language, settingsFile,
                                      plugsetup::DesktopServices(language), RIG_VERSION);
    window.SetOnClosed([] { QCoreApplication::quit(); });

    // SIGINT, SIGTERM and SIGHUP close the window the way EXIT does, so the paths are saved.
    // The wake descriptor stays readable once a stop was asked for: the notifier fires once.
    QSocketNotifier signalNotifier(termination->wakeDescriptor(), QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &window,
                     [&window, &signalNotifier] {
                         signalNotifier.setEnabled(false);
                         // A modal box (a message, the search window) must end first, or the
                         // close would wait for the user.
                         while (QWidget* modal = QApplication::activeModalWidget()) {
                             modal->close();
                             if (QApplication::activeModalWidget() == modal)
                                 break;
                         }
                         window.Exit();
                     });

    rigwin::InstanceChannel channel([&window](rigwin::LocalCommand command) {
        if (command == rigwin::LocalCommand::kShow)
            window.BringToFront();
    });
    if (!channel.Listen(socketPath))
        std::fprintf(stderr, "plugsetup: cannot listen on %s\n",
                     socketPath.toLocal8Bit().constData());

    window.show();
    return app.exec();
}
