/// @file main_window.h
/// @brief The main window of rigCTL: status line, game and user-motion selection, the four tab
/// pages and the tray icon. A thin layer over the control program's core: it renders the
/// messages the run loop posts and calls the core's sequences for every command.
#pragma once

#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/control_program.h"
#include "core/hot_keys.h"
#include "core/status_model.h"
#include "notice_feed.h"
#include "platform/message_registry.h"
#include "post_batch.h"
#include "program_actions.h"
#include "settings_dialogs.h"
#include "window_rules.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QSystemTrayIcon;
class QTabWidget;

namespace rigwin {

class ActuatorPanel;
class NoticeLine;
class AddonPage;
class SettingPage;
class StatusPage;
class SupportPage;

/// How the window is set up by its program (or a test).
struct WindowOptions {
    /// Whether the desktop shows tray icons. Without one the window starts shown and
    /// minimises normally, else the program could not be reached.
    bool trayAvailable = true;
    /// Program version for the title and the about box; empty = unknown.
    std::string version;
    /// Settings folder (for USE_USERMOTION at shutdown); empty = the per-user folder.
    std::filesystem::path settingsDir;
    /// The settings dialogs; null = the stand-in that shows "not available yet".
    SettingsDialogs* dialogs = nullptr;
    /// Installer, updater and pause sound; null = the stand-in.
    ProgramActions* actions = nullptr;
    /// Clock for the hot-key quiet time (ms); null = the platform's monotonic clock.
    std::function<std::uint64_t()> clock;
    /// Where the core's notices arrive (the program's `notice` adds to it); the window adds
    /// the stop's changes and shows them all. Null = a feed of the window's own, which then
    /// shows only the stop's changes.
    NoticeFeed* notices = nullptr;
    /// How long the per-tick status posts rest once they stream (ms); 0 = every burst is taken
    /// at once (tests that post and look at once).
    std::uint64_t statusRestMs = 100;
};

class MainWindow final : public QMainWindow {
  public:
    MainWindow(core::ControlProgram& program, WindowOptions options);
    ~MainWindow() override;

    /// The start-up: the core's start-up with this window as the owner of its messages, the
    /// language texts, the lists and pages, the title, the tray icon. The window then stays
    /// hidden (tray) or is shown (no tray).
    void Start();

    /// The handle the run loop, the library's hook and the window itself post to.
    platform::TargetHandle target() const { return target_; }
    /// True from construction until the window was first asked to show itself.
    bool startHidden() const { return startHidden_; }
    /// The tray icon and its menu (null without a tray).
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* trayMenu() const { return trayMenu_; }
    /// What the status model holds (tests and screenshots).
    const core::StatusModel& statusModel() const { return status_; }
    /// The live actuator view.
    ActuatorPanel* actuatorPanel() const { return actuatorPanel_; }
    /// The notice line under the emergency stop.
    NoticeLine* noticeLine() const { return noticeLine_; }

    /// A request that came over the instance socket; `argument` is the axis of a test move.
    void OnLocalCommand(LocalCommand command, int argument = 0);
    /// Called after the orderly shutdown, when the program may end.
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

  protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void BuildForm();
    void BuildTray();
    void ApplyTexts();
    void FillLists();
    void Post(std::uint32_t msg, std::uintptr_t w = 0, std::intptr_t l = 0);
    void TakePosts();
    void OnMessage(std::uint32_t msg, std::uintptr_t w, std::intptr_t l);
    void OnMainState(int state);
    void OnStepState(int row, std::intptr_t state, const std::string& reason);
    void ShowWindowCommand(int command);
    void OnHotKey(std::uint32_t key, std::uint32_t flags);
    void OnVehicle();
    void OnEmergencyStop(bool engaged);
    void TakeNotices();
    void RefillUserMotions();
    void Shutdown();
    QString StepText(int row, std::intptr_t state) const;

    // Commands.
    void GameMotionSetting();
    void SoftSetting();
    void UseUserMotionToggled();
    void UserMotionSetting();
    void EditUserMotions();
    void ComSettingCommand();
    void ActuatorSettingCommand();
    void FirmwareUpdateCommand();
    void AboutBox();
    bool ConfirmHardwareDialog();

    core::ControlProgram& program_;
    WindowOptions options_;
    SettingsDialogs fallbackDialogs_;
    ProgramActions fallbackActions_;
    NoticeFeed fallbackNotices_;
    SettingsDialogs& dialogs_;
    ProgramActions& actions_;
    NoticeFeed& notices_;
    PostBatch posts_;
    QTimer postRest_;  ///< ends a rest of posts_
    std::deque<PostedMessage>
        inbox_;  ///< taken, not yet handled (a dialog's event loop may take more)
    platform::TargetHandle target_ = 0;
    bool startHidden_ = true;
    bool settingsOk_ = false;
    bool shutDown_ = false;
    std::function<void()> onClosed_;

    core::StatusModel status_;
    core::HotKeyDecoder hotKeys_;

    QLabel* mainLine_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    bool stopButtonResumes_ = false;  ///< what the button shows: RESUME (else the stop)
    QLabel* stopLine_ = nullptr;
    NoticeLine* noticeLine_ = nullptr;
    ActuatorPanel* actuatorPanel_ = nullptr;
    QSpinBox* testMoveAxis_ = nullptr;
    QComboBox* games_ = nullptr;
    QComboBox* userMotions_ = nullptr;
    QCheckBox* useUserMotion_ = nullptr;
    QLabel* messageArea_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    StatusPage* statusPage_ = nullptr;
    SupportPage* supportPage_ = nullptr;
    AddonPage* addonPage_ = nullptr;
    SettingPage* settingPage_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* trayStop_ = nullptr;
};

}  // namespace rigwin
