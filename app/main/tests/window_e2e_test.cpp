// The window program end to end on loopback: the board simulator and the telemetry player as
// real processes, the main window over the real core and engine library on the offscreen
// platform. The run reaches "Data send", the board decodes frames, and the tray menu's close
// item ends everything the orderly way.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <regex>

#include "core/control_program.h"
#include "core/remote_setting_block.h"
#include "core/status_messages.h"
#include "e2e_support.h"
#include "main_window.h"

namespace {

using namespace e2e;

// RIG_BIN_DIR is a compile-time definition naming the folder that holds board_sim,
// telemetry_player and the engine library.
const fs::path kBin = RIG_BIN_DIR;

TEST(WindowE2E, TrayProgramDrivesTheBoardAndClosesFromTheTrayMenu) {
    int argc = 1;
    char name[] = "window_e2e_test";
    char* argv[] = {name, nullptr};
    // argc and argv are locals of this test, so they outlive the application as Qt requires.
    QApplication app(argc, argv);
    // The window runs from the tray and starts hidden; without this, closing or hiding a window
    // could quit the event loop.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string tag = "we2e" + std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / ("rig_" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);

    // With port 0 the simulator picks a free port and writes it to its log, where the regex below
    // reads it from a line "tcp HOST PORT".
    Child board({(kBin / "board_sim").string(), "--tcp", "--host", "127.0.0.1", "--port", "0",
                 "--out", (dir / "frames.jsonl").string(), "--max-seconds", "120"},
                dir / "board_sim.log");
    std::smatch m;
    std::string log;
    ASSERT_TRUE(WaitFor(
        [&] {
            log = ReadFile(dir / "board_sim.log");
            return std::regex_search(log, m, std::regex("tcp \\S+ (\\d+)"));
        },
        10))
        << log;
    const int boardPort = std::stoi(m[1]);
    // The UDP port is chosen before Setting.ini is written, so the ini file and the player's
    // command line name the same port.
    const int gamePort = FreeUdpPort();
    {
        // TYPE=1 with auto search off makes the core connect straight to the simulator's port; the
        // game section gives the port the player sends to.
        std::FILE* f = std::fopen((dir / "Setting.ini").c_str(), "w");
        std::fprintf(f,
                     "[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\nTCP_PORT=%d\n\n"
                     "[f1_2020_dx12.exe]\nGAME_PORT=%d\n",
                     boardPort, gamePort);
        std::fclose(f);
    }
    Child game({(kBin / "telemetry_player").string(), "--process-name", "F1_2020_dx12.exe",
                "--port", std::to_string(gamePort), "--rate", "100", "--duration", "100", "f1"},
               dir / "player.log");

    core::ProgramOptions po;
    po.programDir = kBin;
    po.settingsDir = dir;
    // The tag holds the process id, so runs in parallel do not share a remote-setting block.
    po.remoteBlockName = std::string(core::kRemoteSettingBlockName) + "_" + tag;
    core::ControlProgram program(po);
    rigwin::WindowOptions wo;
    wo.trayAvailable = true;  // the offscreen platform has no tray; the menu works all the same
    wo.version = "e2e";
    wo.settingsDir = dir;
    bool closed = false;
    {
        rigwin::MainWindow window(program, wo);
        window.SetOnClosed([&] { closed = true; });
        window.Start();
        EXPECT_FALSE(window.isVisible());

        // Each row of the step table is one step of the start-up, and column 2 holds its state
        // text.
        auto* rows = window.findChild<QTableWidget*>("idc1017");
        auto state = [&](int row) {
            const QTableWidgetItem* item = rows->item(row, 2);
            return item != nullptr ? item->text().toStdString() : std::string();
        };
        // Waits up to 30 s; on failure it prints the port-open and search rows with the
        // simulator's log, showing where the start-up stopped.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state(core::kStepDataSend) == "OK"; }, 30000))
            << "port " << state(core::kStepPortOpen) << ", search " << state(core::kStepSearch)
            << "\n"
            << ReadFile(dir / "board_sim.log");
        EXPECT_EQ(state(core::kStepPortOpen), "OK [TCP]");
        EXPECT_EQ(state(core::kStepVersion), "105");
        // The simulator writes one line per decoded frame, so more than 200 newlines means more
        // than 200 frames.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return CountOf(ReadFile(dir / "frames.jsonl"), "\n") > 200; }, 20000))
            << "the simulator decodes actuator frames";

        QAction* close = window.trayMenu()->findChild<QAction*>("popupTaskClose");
        ASSERT_NE(close, nullptr);
        // The checks right after trigger show the close runs at once: the callback has fired, the
        // program has stopped and the block is gone before control returns.
        close->trigger();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(program.running());
        EXPECT_FALSE(core::RemoteSettingClient::Open(po.remoteBlockName))
            << "the remote-setting block is gone";
    }
    fs::remove_all(dir);
}

}  // namespace
