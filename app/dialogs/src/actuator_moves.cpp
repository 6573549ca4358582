/*
 * Routes each dialog command to the engine through Through. Through returns false for a null
 * engine and takes the mutex so only one command goes out at a time. It then sends directly or,
 * with a drive hold, leaves the send to DriveHold::Send under the setting-dialog holder kind,
 * whose answer is returned.
 */
#include "actuator_moves.h"

#include "core/drive_hold.h"
#include "core/engine_api.h"

namespace dialogs {

bool EngineActuatorMoves::Through(const std::function<void()>& send) {
    if (engine_ == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (drive_ == nullptr) {
        send();
        return true;
    }
    return drive_->Send(core::DriveHolder::kSettingDialog, send);
}

bool EngineActuatorMoves::Send(const ActuatorCommand& command) {
    return Through([&] {
        const BoardInfo board{};
        engine_->SendControlMiconActuator(&command.slot, &command.move, &command.target, &board, 0);
    });
}

bool EngineActuatorMoves::SendCentres() {
    return Through([&] {
        const BoardInfo board{};
        engine_->SendControlMiconDefPos(&board, 0);
    });
}

}  // namespace dialogs
