// Renders the driver's window, connected to the console simulator on loopback, into a PNG for
// the documentation (scripts/screenshots.sh).
//   gt_window_screenshot OUTPUT.png
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console_sim.h"
#include "gt_settings.h"
#include "gt_window.h"

namespace {

// These motion calls do nothing and report success with 0, so the window runs without a real
// motion output.
int NoOpen() {
    return 0;
}
int NoSend(const GtMotionRecord*) {
    return 0;
}
void NoClose() {}

// Port 0 lets the system pick a free port, which is read back; the socket closes on return, and 0
// comes back when binding fails.
std::uint16_t FreeUdpPort() {
    platform::Socket s = platform::Socket::Udp();
    return s.Bind(platform::kAnyAddress, 0) ? s.LocalPort() : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gt_window_screenshot OUTPUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    namespace fs = std::filesystem;
    // The process id keeps runs that happen at the same time from sharing a settings folder.
    const fs::path dir =
        fs::temp_directory_path() /
        ("gt_window_screenshot_" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(dir);
    const fs::path ini = gtlink::DriverSettingsPath(dir);
    std::ofstream(ini) << "[gtlink]\nipaddr=127.0.0.2\nconnect_startup=1\n";

    gtsim::SimOptions so;
    so.bindAddress = 0x7F000002;
    so.replyPort = FreeUdpPort();
    so.keyText = std::string(gtlink::kProfileGt7.keyText);
    so.startSeconds = 5.0;
    so.maxPackets = 60 * 30;
    gtsim::ConsoleSim console(so);
    if (!console.Open())
        return 1;
    console.Start();

    gtlink::DriverOptions o;
    o.heartbeatPort = console.port();
    o.receivePort = so.replyPort;
    o.targetPollMs = 100;
    int status = 1;
    {
        // The block destroys the window before console.Stop().
        gtwin::GtWindow window(o, gtlink::MotionApi{&NoOpen, &NoSend, &NoClose}, ini);
        window.show();
        window.Start();
        auto* label = window.findChild<QLabel*>("status");
        // Waits at most 500 × 20 ms = 10 s; the screenshot is taken even when the label never
        // reads Connected.
        for (int i = 0; i < 500 && label->text() != "Connected"; ++i)
            QTest::qWait(20);
        QTest::qWait(200);
        if (window.grab().save(QString::fromLocal8Bit(argv[1])))
            status = 0;
    }
    console.Stop();
    fs::remove_all(dir);
    return status;
}
