/// @file udp_adapter.h
/// @brief The two steps every UDP telemetry adapter takes the same way: opening its port for a
/// game, and turning the next datagrams into one sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ormcs/physics_data.h>
#include <ormcs/setting_data.h>

#include "byte_reader.h"
#include "sample_change_gate.h"
#include "sample_rules.h"
#include "udp_server.h"

namespace addon {

/// (Re)opens `server` on the game's port and, when the game sets one, applies its receive-buffer
/// size, then loads the forwarding targets from the user's settings folder. 1 on success, 0 on
/// failure.
int OpenGamePort(CUDPServer& server, const GameSetting& game);

/// Reads up to `maxDatagrams` datagrams until `decode(ByteView, PhysicsData&)` accepts one whose
/// sample the change gate lets through (SampleChangeIsPossible()). 1 when one was decoded into
/// `data` (that datagram, and only such a one, is copied to the forwarding targets); 0 after a
/// time-out, a receive failure or when none was accepted, with `data` cleared (a rejected datagram
/// may have written part of it). State that a decoder keeps between datagrams must be committed by
/// the caller only after a 1: the last datagram decoded is then the one handed on.
template <typename Decode>
int ReceiveSample(CUDPServer& server, int maxDatagrams, PhysicsData& data, Decode&& decode) {
    // Some frame formats read scalars in place: keep every frame aligned for them.
    alignas(8) std::uint8_t buffer[CUDPServer::kMaxDatagram];
    for (int i = 0; i < maxDatagrams; ++i) {
        ClearSample(data);
        int length = 0;
        if (!server.receive(buffer, length) || length <= 0)
            return 0;
        if (decode(ByteView(buffer, static_cast<std::size_t>(length)), data) &&
            SampleChangeIsPossible(data)) {
            // Only now is it known to be the game's: a stranger's datagram, one of another
            // format or one the bounds or the change gate refused never reaches the other tools.
            server.forwarder().Forward(buffer, static_cast<std::size_t>(length));
            return 1;
        }
    }
    ClearSample(data);
    return 0;
}

}  // namespace addon
