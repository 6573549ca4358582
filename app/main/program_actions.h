/// @file program_actions.h
/// @brief Commands of the main window that reach outside the program: the plug-in installer,
/// the firmware updater and the sound while motion is paused.
///
/// The base class is the stand-in used until these exist: the two programs answer with a
/// message box, the pause sound is silent. None of them touches the run loop.
#pragma once

#include <functional>

class QWidget;

namespace core {
class ControlProgram;
}

namespace rigwin {

class ProgramActions {
  public:
    virtual ~ProgramActions() = default;

    /// Starts the plug-in installer named by PLUGSETUPEXE, without waiting for it.
    virtual void StartPluginInstaller(QWidget* parent);
    /// Firmware update: with the rig held for the updater (the run loop stopped), runs the
    /// updater named by FWUPEXE and calls `restart` on the UI thread once it has ended, which
    /// gives the hold back. The window never waits for it.
    virtual void FirmwareUpdate(QWidget* parent, core::ControlProgram& program,
                                std::function<void()> restart);
    /// Motion was paused (true) or resumed (false) by the hot-key.
    virtual void PauseChanged(bool /*paused*/) {}
    /// True while an outside program (the firmware updater) has the controller link: the
    /// window then drops every command that would restart the run loop.
    virtual bool HoldsControllerLink() const { return false; }
};

}  // namespace rigwin
