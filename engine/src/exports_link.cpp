// Entry points of the controller board link.
#include <algorithm>
#include <cstring>
#include <string>

#include "board_frames.h"
#include "engine.h"
#include "ormcs/ormcs.h"

using engine::TheEngine;

extern "C" {

int ormcsOpenControlMiconEX(const ComSetting* com) {
    return TheEngine().link.Open(com);
}

int ormcsGetOpenErrorControlMiconEX(char* text, int size) {
    const std::string why = TheEngine().link.LastOpenError();
    if (text != nullptr && size > 0) {
        const std::size_t n = std::min(why.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(text, why.data(), n);
        text[n] = '\0';
    }
    return static_cast<int>(why.size());
}

int ormcsCloseControlMiconEX(void) {
    TheEngine().link.Close();
    return 0;
}

int ormcsGetSettingControlMiconEX(int out[2]) {
    return TheEngine().link.GetSerialSetting(out);
}

int ormcsReqIsControlMiconEX(int writeTimeoutMs) {
    return TheEngine().link.SendRequest(engine::kIsFrame, sizeof engine::kIsFrame, writeTimeoutMs);
}

int ormcsReqInitControlMiconEX(int writeTimeoutMs) {
    return TheEngine().link.SendRequest(engine::kInitFrame, sizeof engine::kInitFrame,
                                        writeTimeoutMs);
}

int ormcsReqVerControlMiconEX(int writeTimeoutMs) {
    return TheEngine().link.SendRequest(engine::kVersionFrame, sizeof engine::kVersionFrame,
                                        writeTimeoutMs);
}

void ormcsClearResDataControlMiconEX(void) {
    TheEngine().link.ClearResponse();
}

int ormcsRecvProcMiconEX(void) {
    return TheEngine().link.ReceivePoll();
}

int ormcsGetResDataControlMiconEX(ResponseRecord* out) {
    return TheEngine().link.GetResponse(out);
}

int ormcsSendControlMiconActuator(const ActuatorSlot* slotEntry, const ActuatorMove* move,
                                  const ActuatorTarget* target, const BoardInfo* board, int flags) {
    return TheEngine().link.SendActuatorCommand(slotEntry, move, target, board, flags);
}

int ormcsSendPublicControlMiconActuator(const AxisCommand* cmds) {
    engine::Engine& e = TheEngine();
    return e.link.SendAxisCommands(cmds, e.cueing.actuatorSetting());
}

int ormcsGetStateControlMiconEX(ControllerState* state, SlaveTable* slaveTable) {
    return TheEngine().link.GetState(state, slaveTable);
}

}  // extern "C"
