// Entry points of the controller board link. Each holds the link lock for its call (see
// engine::Engine::linkMutex), except the open-error query, which has a lock of its own so it
// never waits behind an open, and the sent-target copy, which reads atomic words.
#include <algorithm>
#include <cstring>
#include <string>

#include "board_frames.h"
#include "engine.h"
#include "ormcs/ormcs.h"

using engine::LinkAccess;
using engine::TheEngine;

extern "C" {

int ormcsOpenControlMiconEX(const ComSetting* com) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.Open(com);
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
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    e.link.Close();
    return 0;
}

int ormcsGetSettingControlMiconEX(int out[2]) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.GetSerialSetting(out);
}

int ormcsReqIsControlMiconEX(int writeTimeoutMs) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.SendRequest(engine::kIsFrame, sizeof engine::kIsFrame, writeTimeoutMs);
}

int ormcsReqInitControlMiconEX(int writeTimeoutMs) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.SendRequest(engine::kInitFrame, sizeof engine::kInitFrame, writeTimeoutMs);
}

int ormcsReqVerControlMiconEX(int writeTimeoutMs) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.SendRequest(engine::kVersionFrame, sizeof engine::kVersionFrame, writeTimeoutMs);
}

void ormcsClearResDataControlMiconEX(void) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    e.link.ClearResponse();
}

int ormcsRecvProcMiconEX(void) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.ReceivePoll();
}

int ormcsGetResDataControlMiconEX(ResponseRecord* out) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.GetResponse(out);
}

int ormcsSendControlMiconActuator(const ActuatorSlot* slotEntry, const ActuatorMove* move,
                                  const ActuatorTarget* target, const BoardInfo* board, int flags) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.SendActuatorCommand(slotEntry, move, target, board, flags);
}

int ormcsSendPublicControlMiconActuator(const AxisCommand* cmds) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.SendAxisCommands(cmds, e.cueing.actuatorSetting());
}

int ormcsGetStateControlMiconEX(ControllerState* state, SlaveTable* slaveTable) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.link.GetState(state, slaveTable);
}

int ormcsGetSentTargetsControlMiconEX(SentTargets* out) {
    if (out == nullptr) {
        return 0;
    }
    TheEngine().link.CopySentTargets(*out);
    return 1;
}

}  // extern "C"
