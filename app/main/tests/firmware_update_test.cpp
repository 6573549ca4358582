// The window's outside programs with the installed actions: the firmware update keeps the run
// loop stopped until the updater ends without blocking the window, and only plain program
// names from Setting.ini are started.
#include <QMessageBox>

#include <cstdlib>
#include <filesystem>

#include "core/status_messages.h"
#include "desktop_actions.h"
#include "e2e_support.h"
#include "platform/child_process.h"
#include "window_fixture.h"

namespace rigtest {
namespace {

using namespace core;

const ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class FirmwareUpdateTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        InstallFakeAddon();
        fs::copy_file(FAKE_UPDATER, programDir_ / "fake_updater");
        ::setenv("RIG_FAKE_UPDATER_DIR", root_.c_str(), 1);
        actions_ = std::make_unique<rigwin::DesktopActions>(programDir_, settingsDir_);
    }
    void TearDown() override {
        // The window goes before the actions it refers to.
        window_.reset();
        actions_.reset();
        WindowTest::TearDown();
    }
    void StartWithActions() {
        windowActions_ = actions_.get();
        Start();
    }
    bool UpdaterStarted() const { return fs::exists(root_ / "started"); }

    std::unique_ptr<rigwin::DesktopActions> actions_;
};

TEST_F(FirmwareUpdateTest, RunLoopStaysStoppedUntilTheUpdaterEnds) {
    WriteSettings(
        "[MAIN_SETTING]\nFWUPEXE=fake_updater\n\n"
        "[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    StartWithActions();
    ASSERT_TRUE(program_->running());

    Post(WM_RIG_FW_UPDATE, 0);
    EXPECT_FALSE(program_->running());
    EXPECT_TRUE(actions_->HoldsControllerLink());
    EXPECT_FALSE(window_->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return UpdaterStarted(); }));

    // The window keeps working meanwhile, and nothing restarts the loop: not time, not the
    // reconnect command, not the reconnect hot-key.
    QTest::qWait(200);
    Post(WM_RIG_RECONNECT, 0);
    now_ += 5000;
    Post(WM_RIG_HOOK_KEY, 123, 32);
    QTest::qWait(50);
    EXPECT_FALSE(program_->running());
    EXPECT_TRUE(actions_->HoldsControllerLink());

    WriteText(root_ / "release", "");
    ASSERT_TRUE(PumpUntil([&] { return program_->running(); }));
    EXPECT_FALSE(actions_->HoldsControllerLink());
    EXPECT_TRUE(window_->isEnabled());
}

TEST_F(FirmwareUpdateTest, UpdaterNamesThatAreNotPlainFileNamesAreRefused) {
    // A copy in a sub-folder exists, so a refusal is the name rule and not a missing file.
    fs::create_directories(programDir_ / "sub");
    fs::copy_file(FAKE_UPDATER, programDir_ / "sub" / "fake_updater");
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    StartWithActions();
    ASSERT_TRUE(program_->running());

    for (const char* name : {"sub/fake_updater", "../program/fake_updater", "sub\\fake_updater",
                             "..", "fake_updater/"}) {
        SCOPED_TRACE(name);
        WriteSettings(std::string("[MAIN_SETTING]\nFWUPEXE=") + name +
                      "\n\n[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
        QString shown;
        AnswerNextModal([&shown](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown = box->text();
                box->accept();
            }
        });
        Post(WM_RIG_FW_UPDATE, 0);
        EXPECT_TRUE(shown.contains(QStringLiteral("FWUPEXE"))) << shown.toStdString();
        EXPECT_FALSE(actions_->HoldsControllerLink());
        // Refused at once: the loop runs again and the updater never started.
        EXPECT_TRUE(program_->running());
        QTest::qWait(50);
        EXPECT_FALSE(UpdaterStarted());
    }
}

}  // namespace
}  // namespace rigtest

namespace rigtest {
namespace {

// The substitute updater against a board simulator on a real pseudo-terminal, with the real
// engine: serial ports are opened exclusively, so the updater reads the version only because
// the control program released the port for it.
class FirmwareUpdatePortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("rig_fwport_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        programDir_ = root_ / "program";
        // fwflash0 reads the per-user settings, as it does when the window starts it.
        settingsDir_ = root_ / "config" / "Norvak" / "ORMIX";
        fs::create_directories(programDir_ / "addon");
        fs::create_directories(settingsDir_);
        fs::copy_file(fs::path(FAKE_ADDON_DIR) / "fake_addon_a.so",
                      programDir_ / "addon" / "fake_addon_a.so");
        // A link, so the updater still finds the engine library beside its real file.
        fs::create_symlink(fs::path(RIG_BIN_DIR) / "fwflash0", programDir_ / "fwflash0");
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("RIG_FAKE_SUPPORT_A", "game_a.exe/Alpha Game", 1);
    }
    void TearDown() override {
        window_.reset();
        program_.reset();
        actions_.reset();
        ::unsetenv("ORMCS_SERIAL_PORTS");
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root_);
    }

    fs::path root_, programDir_, settingsDir_;
    std::unique_ptr<rigwin::DesktopActions> actions_;
    std::unique_ptr<core::ControlProgram> program_;
    std::unique_ptr<rigwin::MainWindow> window_;
};

int RunUpdaterDirectly(const fs::path& program) {
    auto child = platform::ChildProcess::Start(program, {});
    return child ? child->Wait() : -1;
}

TEST_F(FirmwareUpdatePortTest, UpdaterReadsTheBoardVersionThroughThePortTheLoopReleased) {
    e2e::Child board({std::string(RIG_BIN_DIR) + "/board_sim", "--pty", "--version", "7a3", "--out",
                      (root_ / "frames.jsonl").string(), "--max-seconds", "120"},
                     root_ / "board.txt");
    std::string pty;
    ASSERT_TRUE(e2e::WaitFor(
        [&] {
            const std::string text = e2e::ReadFile(root_ / "board.txt");
            const auto at = text.find("pty ");
            if (at == std::string::npos || text.find(" pid ", at) == std::string::npos)
                return false;
            pty = text.substr(at + 4, text.find(" pid ", at) - at - 4);
            return true;
        },
        20));
    ::setenv("ORMCS_SERIAL_PORTS", pty.c_str(), 1);
    WriteText(settingsDir_ / "Setting.ini", "[COM_SETTING]\nTYPE=0\nPORT=1\n");

    actions_ = std::make_unique<rigwin::DesktopActions>(programDir_, settingsDir_);
    core::ProgramOptions po;
    po.programDir = programDir_;
    po.settingsDir = settingsDir_;
    po.remoteBlockName =
        std::string(core::kRemoteSettingBlockName) + "_fwport" + std::to_string(::getpid());
    program_ = std::make_unique<core::ControlProgram>(po);
    rigwin::WindowOptions wo;
    wo.settingsDir = settingsDir_;
    wo.actions = actions_.get();
    window_ = std::make_unique<rigwin::MainWindow>(*program_, wo);
    window_->Start();
    ASSERT_TRUE(program_->running());

    // Once the run loop has the port, the updater cannot open it (exit code 1).
    int direct = 0;
    for (int i = 0; i < 100 && direct != 1; ++i) {
        QTest::qWait(50);
        direct = RunUpdaterDirectly(programDir_ / "fwflash0");
    }
    ASSERT_EQ(direct, 1) << "the run loop never held the port";

    fs::remove(settingsDir_ / "fwflash0.log");
    platform::PostMessage(window_->target(), WM_RIG_FW_UPDATE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(settingsDir_ / "fwflash0.log"); }, 20000));
    ASSERT_TRUE(
        PumpUntil([&] { return !actions_->HoldsControllerLink() && program_->running(); }, 20000));
    EXPECT_NE(ReadText(settingsDir_ / "fwflash0.log").find("board firmware version 7a3"),
              std::string::npos)
        << ReadText(settingsDir_ / "fwflash0.log");
}

}  // namespace
}  // namespace rigtest
