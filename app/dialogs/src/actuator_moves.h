/// @file actuator_moves.h
/// @brief How the actuator setting dialog moves the real actuators: one positioning or effect
/// command to one actuator, and every actuator to its centre.
#pragma once

#include <functional>
#include <mutex>

#include "actuator_form.h"

namespace core {
class DriveHold;
class ProgramEngineApi;
}  // namespace core

namespace dialogs {

/// Receives the dialog's commands; called from the user-interface thread and from the effect
/// test's worker, so implementations are thread-safe.
class ActuatorMoves {
  public:
    virtual ~ActuatorMoves() = default;
    /// One command to the actuator on `command.slot.INF_AXISNO`. False when it was refused
    /// (an emergency stop, or the dialog no longer holds the rig): the sender stops sending.
    virtual bool Send(const ActuatorCommand& command) = 0;
    /// Every actuator of the engine's current layout to its saved centre.
    virtual bool SendCentres() = 0;
};

/// The commands through the motion engine, with an empty board record (the engine then uses its
/// plain frame) and no flags; the engine's answers are not looked at. A null engine moves
/// nothing. With `drive`, each command goes out only as DriveHold::Send lets a setting dialog.
class EngineActuatorMoves final : public ActuatorMoves {
  public:
    explicit EngineActuatorMoves(core::ProgramEngineApi* engine, core::DriveHold* drive = nullptr)
        : engine_(engine), drive_(drive) {}
    bool Send(const ActuatorCommand& command) override;
    bool SendCentres() override;

  private:
    bool Through(const std::function<void()>& send);

    core::ProgramEngineApi* engine_;
    core::DriveHold* drive_;
    // Keeps the dialog's own two threads (positioning and the effect test) one command at a
    // time whatever engine is behind; the engine itself also serialises them with the run
    // thread's use of the link.
    std::mutex mutex_;
};

}  // namespace dialogs
