/*
 * Checks one FlatBuffers datagram with the verifier and copies its motion table into the sample's
 * motion block. Lateral and longitudinal values and yaw are negated, and angles are turned from
 * degrees to radians. The vehicle status is marked missing, and the shared plausibility check
 * decides the result.
 */
#include "kartkraft_decoder.h"

#include "kartkraft_frame_generated.h"
#include "sample_plausibility.h"
#include "sample_rules.h"

namespace addon::kartkraft {

bool DecodeDatagram(ByteView datagram, PhysicsData& out) {
    if (datagram.size() == 0)
        return false;
    // The verifier must run before GetFrame: the generated accessors follow the buffer's offsets
    // without checking them.
    flatbuffers::Verifier verifier(datagram.data(), datagram.size());
    if (!kartkraft_wire::VerifyFrameBuffer(verifier))
        return false;

    const kartkraft_wire::Frame* frame = kartkraft_wire::GetFrame(datagram.data());
    const kartkraft_wire::Motion* motion = frame->motion();
    if (motion == nullptr)
        return true;  // a frame without motion: an all-zero sample

    MotionBlock& m = out.motion;
    m.localVelX = -static_cast<double>(motion->velocity_lateral());
    m.localVelY = motion->velocity_vertical();
    m.localVelZ = -static_cast<double>(motion->velocity_longitudinal());
    m.gX = -static_cast<double>(motion->acceleration_lateral());
    m.gY = motion->acceleration_vertical();
    m.gZ = -static_cast<double>(motion->acceleration_longitudinal());
    m.roll = kDegToRad * motion->roll();
    m.pitch = kDegToRad * motion->pitch();
    m.yaw = -kDegToRad * motion->yaw();
    // The frame carries no wheel rotation, so every wheel is set to -1 rather than left at 0.
    m.wheelRotFL = m.wheelRotFR = m.wheelRotRL = m.wheelRotRR = -1.0;
    MarkStatusMissing(out.status);
    return SampleIsUsable(out);
}

}  // namespace addon::kartkraft
