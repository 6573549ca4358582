// Renders the main window on each of its tabs into PNG files, for the documentation. The window
// runs over the real core and addons of the build; the run loop is stopped and the status a
// running game produces is posted the way the run loop posts it, so the pictures show a rig
// in use without needing one. A last picture shows the rig stopped, with the notice line and its
// tip.
//
//   window_screenshots OUTPUT_DIR   (scripts/screenshots.sh runs it under Xvfb)

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include <cstdio>
#include <filesystem>
#include <string>

#include "actuator_panel.h"
#include "core/actuator_view.h"
#include "core/control_program.h"
#include "core/link_capacity.h"
#include "core/status_messages.h"
#include "main_window.h"
#include "notice_feed.h"
#include "notice_line.h"
#include "platform/message_registry.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "settings/hardware_setting_files.h"

namespace fs = std::filesystem;
using namespace core;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshots OUTPUT_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    const fs::path out = argv[1];
    fs::create_directories(out);
    const fs::path settings =
        fs::temp_directory_path() / ("rig_shots_" + std::to_string(platform::CurrentProcessId()));
    fs::create_directories(settings);
    {
        std::FILE* f = std::fopen((settings / "Setting.ini").c_str(), "w");
        std::fprintf(f, "[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\nTCP_IP=127.0.0.1\n");
        std::fclose(f);
    }

    rigwin::NoticeFeed notices;
    ProgramOptions po;
    po.programDir = platform::ProgramDir();
    po.settingsDir = settings;
    po.remoteBlockName =
        std::string(kRemoteSettingBlockName) + "_shots" + std::to_string(::getpid());
    po.notice = [&notices](std::string_view text) { notices.Add(text); };
    ControlProgram program(po);
    rigwin::WindowOptions wo;
    wo.trayAvailable = true;  // for the tray menu's picture; the window is shown below
    wo.version = RIG_VERSION;
    wo.settingsDir = settings;
    wo.notices = &notices;
    rigwin::MainWindow window(program, wo);
    window.Start();
    window.OnLocalCommand(rigwin::LocalCommand::kShow);
    QTest::qWait(200);
    program.StopSequence();

    // What a running F1 session shows.
    VehicleInfo game{};
    const std::u16string key = u"f1_2020_dx12.exe", title = u"F1 2020(DX12)";
    key.copy(game.gameKey, key.size());
    title.copy(game.gameTitle, title.size());
    program.registry().SetCurrentGame(game);
    // The live actuator view in mid-corner under braking, on the factory 7-axis layout (eight
    // actuators: its seat F rotation is axis 8) with the seat actuators (axes 5 and 6) parking
    // at their lowest position.
    ActuatorViewSnapshot view =
        ActuatorViewOfLayout(settings::DefaultActuatorSetting(), {-1, -1, -1, -1, 0, 0, -1, -1});
    const std::int32_t targets[8] = {1700, 1900, 3400, 3150, 3900, 900, 6300, 4100};
    for (int k = 0; k < kViewAxes; ++k) {
        view.axis[k].target = targets[k];
        view.axis[k].flags |= kViewAxisTargetKnown;
    }
    view.state = kViewFollowing;
    program.operation().actuatorViewWhileStopped().Publish(view);
    const platform::TargetHandle t = window.target();
    platform::PostMessage(t, WM_RIG_STEP_STATE, kStepSettingRead, kStateOk);
    platform::PostMessage(t, WM_RIG_STEP_STATE, kStepProcessStart, kStateOk);
    platform::PostMessage(t, WM_RIG_STEP_STATE, kStepPortOpen, kStateOk);
    platform::PostMessage(t, WM_RIG_STEP_STATE, kStepConnect, kStateOk);
    platform::PostMessage(t, WM_RIG_STEP_STATE, kStepVersion, VersionState('1', '0', '5'));
    for (int row = kStepSearch; row <= kStepDataSend; ++row)
        platform::PostMessage(t, WM_RIG_STEP_STATE, static_cast<std::uintptr_t>(row), kStateOk);
    platform::PostMessage(t, WM_RIG_SUPPORT_MOTION, 0x1F, 0);
    platform::PostMessage(t, WM_RIG_MAIN_STATE, kMainGameRunning, 0);
    QTest::qWait(300);

    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("idc1027"));
    const char* names[] = {"main_status.png", "main_support.png", "main_addon.png",
                           "main_setting.png"};
    int failures = 0;
    for (int i = 0; i < 4; ++i) {
        tabs->setCurrentIndex(i);
        QTest::qWait(200);
        const QString file = QString::fromStdString((out / names[i]).string());
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
            ++failures;
        }
    }
    const QString panelFile = QString::fromStdString((out / "actuator_view.png").string());
    if (!window.actuatorPanel()->grab().save(panelFile)) {
        std::fprintf(stderr, "cannot write %s\n", panelFile.toLocal8Bit().constData());
        ++failures;
    }

    // The tray menu: the stop first.
    window.trayMenu()->popup(window.mapToGlobal(QPoint(40, 40)));
    QTest::qWait(300);
    const QString trayFile = QString::fromStdString((out / "main_tray_menu.png").string());
    if (!window.trayMenu()->grab().save(trayFile)) {
        std::fprintf(stderr, "cannot write %s\n", trayFile.toLocal8Bit().constData());
        ++failures;
    }
    window.trayMenu()->hide();

    // Stopped by the user after a few notices: the line shows the stop, the tip the history.
    notices.Add("remote request 3 applied and saved");
    notices.Add(SlowLinkNotice(56, 115200, 4));
    tabs->setCurrentIndex(0);
    program.emergencyStop().Engage("window");
    view.state = kViewStopped;
    program.operation().actuatorViewWhileStopped().Publish(view);
    window.actuatorPanel()->Refresh();
    QTest::qWait(300);
    const QString noticeFile = QString::fromStdString((out / "main_notice.png").string());
    if (!window.grab().save(noticeFile)) {
        std::fprintf(stderr, "cannot write %s\n", noticeFile.toLocal8Bit().constData());
        ++failures;
    }
    // The tip is a window of its own: shown over the line and grabbed alone.
    rigwin::NoticeLine* line = window.noticeLine();
    QToolTip::showText(line->mapToGlobal(line->rect().center()), line->toolTip(), line);
    QTest::qWait(300);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QTipLabel"))
            tip = w;
    }
    const QString tipFile = QString::fromStdString((out / "main_notice_tip.png").string());
    if (tip == nullptr || !tip->grab().save(tipFile)) {
        std::fprintf(stderr, "cannot write %s\n", tipFile.toLocal8Bit().constData());
        ++failures;
    }
    QToolTip::hideText();

    window.close();
    fs::remove_all(settings);
    return failures == 0 ? 0 : 1;
}
