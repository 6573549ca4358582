// gtlink / gtlink7: takes the telemetry a game console sends, decrypts and converts it, and
// drives the rig through libormcs_GT.so. Both programs come from this source; GTLINK_PROFILE_GT7
// picks the newer protocol. One copy of either runs per user: a second start asks the first to
// show its window and ends.
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gt_log.h"
#include "gt_profile.h"
#include "gt_settings.h"
#include "gt_window.h"
#include "gtlink/ormcs_gt.h"
#include "instance_channel.h"
#include "platform/instance_lock.h"
#include "platform/termination_signals.h"

namespace {

#ifdef GTLINK_PROFILE_GT7
constexpr gtlink::Profile kProfile = gtlink::kProfileGt7;
#else
constexpr gtlink::Profile kProfile = gtlink::kProfileGt;
#endif
// Both profiles share one lock: only one of them may drive the rig.
constexpr char kInstanceName[] = "gtlink";

void Usage() {
    std::fprintf(stderr,
                 "usage: %s [--log FILE] [--log-packets] [--heartbeat-port N] [--receive-port N]\n"
                 "  --log FILE          debug log to FILE instead of standard error\n"
                 "  --log-packets       also log every packet and motion step\n"
                 "  --heartbeat-port N  the console's port (default %d)\n"
                 "  --receive-port N    the port packets arrive on (default %d)\n",
                 std::string(kProfile.program).c_str(), kProfile.heartbeatPort,
                 kProfile.receivePort);
}

bool ParsePort(const char* text, std::uint16_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || v < 1 || v > 65535)
        return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    gtlink::DriverOptions options;
    options.profile = kProfile;
    std::string logFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--log" && value) {
            logFile = argv[++i];
        } else if (a == "--log-packets") {
            options.logPackets = true;
        } else if (a == "--heartbeat-port" && value &&
                   ParsePort(argv[i + 1], options.heartbeatPort)) {
            ++i;
        } else if (a == "--receive-port" && value && ParsePort(argv[i + 1], options.receivePort)) {
            ++i;
        } else if (a.rfind("-platform", 0) == 0 || a.rfind("-style", 0) == 0) {
            ++i;  // Qt's own options
        } else {
            Usage();
            return 2;
        }
    }
    if (!logFile.empty() && !gtlink::SetLogFile(logFile))
        std::fprintf(stderr, "%s: cannot open the log file %s\n", argv[0], logFile.c_str());

    const QString socketPath = QString::fromStdString(platform::InstanceSocketPath(kInstanceName));
    auto lock = platform::InstanceLock::Acquire(kInstanceName);
    if (!lock) {
        QCoreApplication app(argc, argv);
        if (!rigwin::InstanceChannel::AskToShow(socketPath, 3000))
            gtlink::Log("another copy is running but did not answer\n");
        return 0;
    }

    QApplication app(argc, argv);
    // Before the threads start, so no signal can end the program without centring the rig.
    const auto termination = platform::TerminationSignals::Install();
    if (!termination) {
        gtlink::Log("cannot install the signal handlers\n");
        return 1;
    }

    gtwin::GtWindow window(
        options, gtlink::MotionApi{&ormcsGTPhysicsOpen, &ormcsGTPhysicsSend, &ormcsGTPhysicsClose},
        gtlink::DriverSettingsPath());
    window.SetOnClosed([] { QCoreApplication::quit(); });

    // SIGINT and SIGTERM close the window the way its close button does.
    QSocketNotifier stopNotifier(termination->wakeDescriptor(), QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &window, [&window, &stopNotifier] {
        stopNotifier.setEnabled(false);
        window.close();
    });

    rigwin::InstanceChannel channel([&window](rigwin::LocalCommand command) {
        if (command == rigwin::LocalCommand::kShow)
            window.BringToFront();
    });
    if (!channel.Listen(socketPath))
        gtlink::Log("cannot listen on %s\n", socketPath.toLocal8Bit().constData());

    window.show();
    window.Start();
    return app.exec();
}
