#include "internal_output.h"

#include <cmath>
#include <cstring>

#include "board_frames.h"

namespace engine {
namespace {

constexpr double kMicro = 1000000.0;
constexpr double kMilli = 1000.0;
constexpr std::size_t kFieldDigits = 8;
constexpr std::size_t kFieldsOffset = 7;
constexpr std::size_t kEtxOffset = kFieldsOffset + kInternalOutFieldCount * kFieldDigits;  // 263

// The 32 field values in frame order.
void CollectFields(const InternalOutRecord& r, std::uint32_t (&f)[kInternalOutFieldCount]) {
    int n = 0;
    for (int k = 0; k < 7; ++k) {
        f[n++] = static_cast<std::uint32_t>(r.state.axis[k].target);
    }
    for (int k = 0; k < 7; ++k) {
        f[n++] = static_cast<std::uint32_t>(r.slaves.slave[k].state);
    }
    const MotionBlock& m = r.motion;
    for (double v :
         {m.roll, m.pitch, m.yaw, m.localVelX, m.localVelY, m.localVelZ, m.gX, m.gY, m.gZ}) {
        f[n++] = ScaleInternalField(v, kMicro);
    }
    f[n++] = static_cast<std::uint32_t>(r.status.gear);
    f[n++] = ScaleInternalField(r.status.rpm, kMilli);
    f[n++] = ScaleInternalField(m.positionX, kMilli);
    f[n++] = ScaleInternalField(m.reserved144, kMilli);
    f[n++] = ScaleInternalField(m.positionZ, kMilli);
    for (double v : {m.reserved160, m.reserved168, m.reserved176, m.reserved184}) {
        f[n++] = ScaleInternalField(v, kMicro);
    }
}

}  // namespace

std::uint32_t ScaleInternalField(double value, double factor) {
    const double product = std::trunc(value * factor);
    // The comparison is false for NaN as well, so NaN also takes the out-of-range value.
    if (!(product >= -2147483648.0 && product <= 2147483647.0)) {
        return kInternalOutOutOfRange;
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(product));
}

void BuildInternalFrame(const InternalOutRecord& record,
                        std::uint8_t (&frame)[kInternalOutFrameBytes]) {
    std::uint32_t fields[kInternalOutFieldCount];
    CollectFields(record, fields);
    frame[0] = kStx;
    std::memcpy(frame + 1, kInternalOutTag, 6);
    for (int i = 0; i < kInternalOutFieldCount; ++i) {
        WriteHex(frame + kFieldsOffset + i * kFieldDigits, kFieldDigits, fields[i]);
    }
    frame[kEtxOffset] = kEtx;
    frame[kEtxOffset + 1] = BlockCheck(frame + 1, kEtxOffset);
}

bool InternalOutput::Create() {
    socket_.Close();
    if (!platform::SocketsStarted()) {
        return false;
    }
    platform::Socket s = platform::Socket::Udp();
    if (!s.valid() || !s.SetBroadcast(true)) {
        return false;  // `s` closes what was made
    }
    socket_ = std::move(s);
    return true;
}

int InternalOutput::Close() {
    if (!socket_.valid()) {
        return -1;
    }
    socket_.Close();
    return 0;
}

bool InternalOutput::Send(int port, const InternalOutRecord* record) {
    if (record == nullptr || !platform::SocketsStarted() || !socket_.valid()) {
        return false;
    }
    std::uint8_t frame[kInternalOutFrameBytes];
    BuildInternalFrame(*record, frame);
    const in_addr_t to = platform::BroadcastAddress();
    // A datagram goes out whole or not at all; the loop keeps the "send the remainder" contract
    // for a partial count should a platform ever report one.
    std::size_t sent = 0;
    while (sent < sizeof frame) {
        const int n =
            socket_.SendTo(frame + sent, sizeof frame - sent, to, static_cast<std::uint16_t>(port));
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

InternalOutput& TheInternalOutput() {
    static InternalOutput output;
    return output;
}

}  // namespace engine
