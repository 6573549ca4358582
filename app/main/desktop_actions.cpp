#include "desktop_actions.h"

#include <QMessageBox>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>
#include <utility>

#include "core/control_program.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "settings/main_setting.h"
#include "window_rules.h"

namespace rigwin {

void DeviceToneSink::Play(unsigned frequencyHz, unsigned durationMs) {
    platform::Beep(frequencyHz, durationMs);
}

DesktopActions::DesktopActions(std::filesystem::path programDir, std::filesystem::path settingsDir)
    : programDir_(programDir.empty() ? platform::ProgramDir() : std::move(programDir)),
      settingsDir_(std::move(settingsDir)),
      beeper_(sink_) {}

DesktopActions::~DesktopActions() {
    // The watch goes first: it refers to the updater.
    updaterNotifier_.reset();
    updaterPoll_.reset();
}

std::optional<std::filesystem::path> DesktopActions::ProgramFromSettings(QWidget* parent,
                                                                         bool updater) {
    settings::MainSetting main = settings::DefaultMainSetting();
    settings::CIniFileMainSetting file;
    if (file.BuildPath(settingsDir_) == 1)
        file.Load(&main);
    const char* key = updater ? "FWUPEXE" : "PLUGSETUPEXE";
    const std::u16string name(platform::FixedView(updater ? main.FWUPEXE : main.PLUGSETUPEXE));
    std::string why;
    auto path = OutsideProgramPath(programDir_, name, &why);
    if (!path) {
        // The settings file is outside input: only a program of the program folder may be
        // started through it, so anything that looks like a path is refused, not run.
        const std::string shown = platform::Utf16ToUtf8(name);
        std::fprintf(stderr, "rigCTL: %s \"%s\" in Setting.ini refused: %s\n", key, shown.c_str(),
                     why.c_str());
        QMessageBox::warning(parent, QString(),
                             QStringLiteral("%1 \"%2\" in Setting.ini is not started: %3.")
                                 .arg(QString::fromLatin1(key), QString::fromStdString(shown),
                                      QString::fromStdString(why)));
    }
    return path;
}

void DesktopActions::StartPluginInstaller(QWidget* parent) {
    std::erase_if(installers_, [](platform::ChildProcess& c) { return c.TryWait(); });
    auto path = ProgramFromSettings(parent, false);
    if (!path)
        return;
    std::string error;
    auto child = platform::ChildProcess::Start(*path, {}, &error);
    // A program that cannot be started is passed over, as the window has always done.
    if (!child) {
        std::fprintf(stderr, "rigCTL: plug-in installer not started: %s\n", error.c_str());
        return;
    }
    installers_.push_back(std::move(*child));
}

void DesktopActions::FirmwareUpdate(QWidget* parent, core::ControlProgram& program,
                                    std::function<void()> restart) {
    if (updater_)
        return;
    // The updater needs the controller link alone: it holds the rig and the run loop releases
    // the link first. `restart` gives the hold back.
    if (!program.BeginHold(core::DriveHolder::kFirmwareUpdater, core::HeldRun::kStopRun))
        return;
    program.log().Write(3, true, "Fw Update\r\n");
    auto path = ProgramFromSettings(parent, true);
    if (!path) {
        restart();
        return;
    }
    std::string error;
    auto child = platform::ChildProcess::Start(*path, {}, &error);
    if (!child) {
        std::fprintf(stderr, "rigCTL: firmware updater not started: %s\n", error.c_str());
        restart();
        return;
    }
    updater_ = std::move(*child);
    restart_ = std::move(restart);
    // The window stays responsive but takes no input until the updater has ended; commands
    // from hot-keys and the tray are dropped meanwhile (HoldsControllerLink).
    updateWindow_ = parent;
    if (updateWindow_)
        updateWindow_->setEnabled(false);
    WatchUpdater();
}

void DesktopActions::WatchUpdater() {
    const int fd = updater_->exitDescriptor();
    if (fd >= 0) {
        updaterNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(updaterNotifier_.get(), &QSocketNotifier::activated, &context_,
                         [this] { CheckUpdaterEnded(); });
    } else {
        // Kernels without process descriptors: look every 100 ms.
        updaterPoll_ = std::make_unique<QTimer>();
        QObject::connect(updaterPoll_.get(), &QTimer::timeout, &context_,
                         [this] { CheckUpdaterEnded(); });
        updaterPoll_->start(100);
    }
}

void DesktopActions::CheckUpdaterEnded() {
    int code = -1;
    if (!updater_ || !updater_->TryWait(&code))
        return;
    if (updaterNotifier_)
        updaterNotifier_->setEnabled(false);
    if (updaterPoll_)
        updaterPoll_->stop();
    if (code != 0)
        std::fprintf(stderr, "rigCTL: firmware updater ended with %d\n", code);
    // The watch objects are released outside their own signal.
    QMetaObject::invokeMethod(
        &context_, [this] { FinishUpdate(); }, Qt::QueuedConnection);
}

void DesktopActions::FinishUpdate() {
    updaterNotifier_.reset();
    updaterPoll_.reset();
    updater_.reset();
    std::function<void()> restart = std::move(restart_);
    restart_ = nullptr;
    // A window closed meanwhile has shut the program down: nothing to restart.
    if (!updateWindow_)
        return;
    updateWindow_->setEnabled(true);
    updateWindow_ = nullptr;
    if (restart)
        restart();
}

}  // namespace rigwin
