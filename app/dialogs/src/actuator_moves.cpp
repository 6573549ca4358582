#include "actuator_moves.h"

#include "core/engine_api.h"

namespace dialogs {

void EngineActuatorMoves::Send(const ActuatorCommand& command) {
    if (engine_ == nullptr)
        return;
    const BoardInfo board{};
    std::lock_guard<std::mutex> lock(mutex_);
    engine_->SendControlMiconActuator(&command.slot, &command.move, &command.target, &board, 0);
}

void EngineActuatorMoves::SendCentres() {
    if (engine_ == nullptr)
        return;
    const BoardInfo board{};
    std::lock_guard<std::mutex> lock(mutex_);
    engine_->SendControlMiconDefPos(&board, 0);
}

}  // namespace dialogs
