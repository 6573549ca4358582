/// @file desktop_actions.h
/// @brief The program actions of the installed window program: the plug-in installer and the
/// firmware updater started from the program folder, and the pause tones on the sound device.
#pragma once

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/pause_beeper.h"
#include "platform/child_process.h"
#include "program_actions.h"

class QSocketNotifier;
class QTimer;

namespace rigwin {

/// Tones on the platform's sound device (silent without one).
class DeviceToneSink final : public core::ToneSink {
  public:
    void Play(unsigned frequencyHz, unsigned durationMs) override;
};

class DesktopActions final : public ProgramActions {
  public:
    /// `programDir` holds the outside programs (empty = the folder of this executable);
    /// `settingsDir` holds Setting.ini with their names (empty = the per-user folder).
    DesktopActions(std::filesystem::path programDir, std::filesystem::path settingsDir);
    ~DesktopActions() override;

    void StartPluginInstaller(QWidget* parent) override;
    void FirmwareUpdate(QWidget* parent, core::ControlProgram& program,
                        std::function<void()> restart) override;
    void PauseChanged(bool paused) override { beeper_.SetPaused(paused); }
    bool HoldsControllerLink() const override { return updater_.has_value(); }

  private:
    std::optional<std::filesystem::path> ProgramFromSettings(QWidget* parent, bool updater);
    void WatchUpdater();
    void CheckUpdaterEnded();
    void FinishUpdate();

    std::filesystem::path programDir_;
    std::filesystem::path settingsDir_;
    DeviceToneSink sink_;
    core::PauseBeeper beeper_;
    // Installers keep running on their own; their ends are collected at the next start.
    std::vector<platform::ChildProcess> installers_;
    std::optional<platform::ChildProcess> updater_;
    QPointer<QWidget> updateWindow_;
    std::function<void()> restart_;
    QObject context_;
    std::unique_ptr<QSocketNotifier> updaterNotifier_;
    std::unique_ptr<QTimer> updaterPoll_;
};

}  // namespace rigwin
