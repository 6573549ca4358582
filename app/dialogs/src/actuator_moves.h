/// @file actuator_moves.h
/// @brief How the actuator setting dialog moves the real actuators: one positioning or effect
/// command to one actuator, and every actuator to its centre.
#pragma once

#include <mutex>

#include "actuator_form.h"

namespace core {
class ProgramEngineApi;
}

namespace dialogs {

/// Receives the dialog's commands; called from the user-interface thread and from the effect
/// test's worker, so implementations are thread-safe.
class ActuatorMoves {
  public:
    virtual ~ActuatorMoves() = default;
    /// One command to the actuator on `command.slot.INF_AXISNO`.
    virtual void Send(const ActuatorCommand& command) = 0;
    /// Every actuator of the engine's current layout to its centre.
    virtual void SendCentres() = 0;
};

/// The commands through the motion engine, with an empty board record (the engine then uses its
/// plain frame) and no flags; the engine's answers are not looked at. A null engine moves
/// nothing.
class EngineActuatorMoves final : public ActuatorMoves {
  public:
    explicit EngineActuatorMoves(core::ProgramEngineApi* engine) : engine_(engine) {}
    void Send(const ActuatorCommand& command) override;
    void SendCentres() override;

  private:
    core::ProgramEngineApi* engine_;
    // Keeps the dialog's own two threads (positioning and the effect test) one command at a
    // time whatever engine is behind; the engine itself also serialises them with the run
    // thread's use of the link.
    std::mutex mutex_;
};

}  // namespace dialogs
