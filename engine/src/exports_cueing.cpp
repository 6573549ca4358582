// Entry points of the motion cueing computation.
#include "engine.h"
#include "ormcs/ormcs.h"

using engine::TheEngine;

extern "C" {

void ormcsInitActuatorSetting(void) {
    TheEngine().cueing.InitActuatorSetting();
}

int ormcsSetActuatorSetting(ActuatorSetting* s) {
    return TheEngine().cueing.SetActuatorSetting(s);
}

int ormcsSetStateControlMicon(const BodySetting* body, const ChairSetting* chair,
                              const BodyBaseSetting* bodyBase, const ShiftShockSetting* shift) {
    return TheEngine().cueing.SetState(body, chair, bodyBase, shift);
}

int ormcsSendControlMiconDefPos(const BoardInfo* board, int flags) {
    engine::Engine& e = TheEngine();
    const engine::FrameBatchScope oneWrite(e.link);
    return e.cueing.SendDefaultPositions(board, flags, e.link);
}

int ormcsSendControlMicon(const MotionBlock* motion, const VehicleStatus* status,
                          const BoardInfo* board, int flags, double* slipOut) {
    engine::Engine& e = TheEngine();
    // A step's targets replace those of a step the link has not sent yet.
    const engine::FrameBatchScope oneWrite(e.link, true);
    return e.cueing.Step(motion, status, board, flags, slipOut, e.link);
}

}  // extern "C"
