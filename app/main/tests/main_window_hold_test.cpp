// The window over the core's drive hold and stop: what a user reaches while a setting dialog is
// open never turns motion back on or restarts a shut-down program, and the stop key's line and
// the tray's stop say what is true.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <functional>
#include <string>

#include "core/status_messages.h"
#include "window_fixture.h"

namespace rigtest {
namespace {

using namespace core;

/// Dialogs that only run `during` while they are "open" (inside the window's command, as a
/// modal dialog's event loop would be).
class DuringDialogs final : public rigwin::SettingsDialogs {
  public:
    std::function<void()> during;
    bool Actuator(QWidget*) override { return Run(); }
    bool Communication(QWidget*) override { return Run(); }

  private:
    bool Run() {
        if (during)
            during();
        return false;
    }
};

void ConfirmNextWarning() {
    AnswerNextModal([](QWidget* box) { box->findChild<QPushButton*>("warningOk")->click(); });
}

// The tray's Reconnect, Alt+F12 and Alt+Shift arrive while the actuator dialog is open: none
// of them restarts or resumes the run, so telemetry never drives the rig beside the dialog.
TEST_F(WindowTest, NestedRestartsAndHotKeysWaitForTheDialogsHold) {
    DuringDialogs dialogs;
    dialogs_ = &dialogs;
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=0\n");
    Start(/*tray=*/true);
    ASSERT_TRUE(PumpUntil([&] { return program_->running(); }));
    bool motionDuring = true;
    bool pausedDuring = true;
    dialogs.during = [&] {
        window_->trayMenu()->findChild<QAction*>("popupTaskReconnect")->trigger();
        platform::PostMessage(window_->target(), WM_RIG_HOOK_KEY, 123, 32);  // Alt+F12
        platform::PostMessage(window_->target(), WM_RIG_HOOK_KEY, 160, 32);  // Alt+Shift
        QTest::qWait(200);
        motionDuring = program_->operation().MotionEnabled();
        pausedDuring = program_->paused();
    };
    ConfirmNextWarning();
    Post(WM_RIG_ACTUATOR_SETTING, 0);
    EXPECT_FALSE(motionDuring) << "a nested restart turned motion back on";
    EXPECT_FALSE(pausedDuring);
    EXPECT_TRUE(PumpUntil([&] { return program_->operation().MotionEnabled(); }))
        << "the dialog's end gives it back";
    EXPECT_TRUE(program_->running());
}

// SIGTERM or SIGHUP closes the window while the communication dialog is open: the command's
// end starts no run on the shut-down program.
TEST_F(WindowTest, ShutdownDuringTheCommunicationDialogStartsNoRun) {
    DuringDialogs dialogs;
    dialogs_ = &dialogs;
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=0\n");
    Start(/*tray=*/false);
    ASSERT_TRUE(PumpUntil([&] { return program_->running(); }));
    dialogs.during = [&] { window_->close(); };
    ConfirmNextWarning();
    Post(WM_RIG_COM_SETTING, 0);
    ASSERT_TRUE(PumpUntil([&] { return closed_; }));
    QTest::qWait(50);
    EXPECT_FALSE(program_->running());
}

// The line beside the stop names the key that works, or says why none does and the fix; the
// tray has the stop too; the button resumes a park it shows RESUME for.
TEST_F(WindowTest, StopKeyLineSaysWhatIsTrueAndTheTrayStops) {
    struct Case {
        const char* safety;
        int hookResult;
        const char* line;
    };
    const Case cases[] = {
        {"", 0, "Stop key: Pause/Break (works while the game has focus)"},
        {"[RIG_SAFETY]\nSTOP_KEY=123\n", 0, "Stop key: F12 (works while the game has focus)"},
        {"[RIG_SAFETY]\nSTOP_KEY=0\n", 0, "No stop key: STOP_KEY=0 in [RIG_SAFETY]"},
        {"", -1, "No stop key: no keyboard can be read"},
        {"[RIG_SAFETY]\nSTOP_KEY=254\n", 0, "No stop key: STOP_KEY=254"},
    };
    InstallFakeAddon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        window_.reset();
        program_.reset();
        WriteSettings(std::string("[COM_SETTING]\nTYPE=0\n") + c.safety);
        engine_.hookResult = c.hookResult;
        Start(/*tray=*/true);
        const QString line = Find<QLabel>("rigEmergencyStopLine")->text();
        EXPECT_TRUE(line.startsWith(QString::fromLatin1(c.line))) << line.toStdString();
    }

    QAction* trayStop = window_->trayMenu()->findChild<QAction*>("popupTaskStop");
    ASSERT_NE(trayStop, nullptr);
    trayStop->trigger();
    EXPECT_TRUE(program_->emergencyStop().engaged());
    auto* button = Find<QPushButton>("rigEmergencyStop");
    ASSERT_TRUE(PumpUntil([&] { return button->text() == QStringLiteral("RESUME"); }));
    EXPECT_FALSE(trayStop->isEnabled()) << "the tray only stops";
    program_->emergencyStop().Park("console");
    QTest::qWait(20);
    EXPECT_TRUE(Find<QLabel>("rigEmergencyStopLine")->text().startsWith("Parked"));
    button->click();
    EXPECT_FALSE(program_->emergencyStop().engaged()) << "RESUME shown, RESUME done";
    ASSERT_TRUE(PumpUntil([&] { return trayStop->isEnabled(); }));
}

}  // namespace
}  // namespace rigtest
