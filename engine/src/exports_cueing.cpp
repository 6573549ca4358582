// Entry points of the motion cueing computation. The layout and state setters hold the link lock
// too: the step and the centring read them while another thread may set them.
#include "engine.h"
#include "ormcs/ormcs.h"

using engine::LinkAccess;
using engine::TheEngine;

extern "C" {

void ormcsInitActuatorSetting(void) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    e.cueing.InitActuatorSetting();
}

int ormcsSetActuatorSetting(ActuatorSetting* s) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.cueing.SetActuatorSetting(s);
}

int ormcsSetStateControlMicon(const BodySetting* body, const ChairSetting* chair,
                              const BodyBaseSetting* bodyBase, const ShiftShockSetting* shift) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    return e.cueing.SetState(body, chair, bodyBase, shift);
}

int ormcsSendControlMiconDefPos(const BoardInfo* board, int flags) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    const engine::FrameBatchScope oneWrite(e.link);
    return e.cueing.SendDefaultPositions(board, flags, e.link);
}

int ormcsSendControlMicon(const MotionBlock* motion, const VehicleStatus* status,
                          const BoardInfo* board, int flags, double* slipOut) {
    engine::Engine& e = TheEngine();
    const LinkAccess access(e);
    // A step's targets replace those of a step the link has not sent yet.
    const engine::FrameBatchScope oneWrite(e.link, true);
    return e.cueing.Step(motion, status, board, flags, slipOut, e.link);
}

}  // extern "C"
