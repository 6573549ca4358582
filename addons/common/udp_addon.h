/// @file udp_addon.h
/// @brief How a UDP adapter reads its game, for the exports every UDP adapter shares
/// (udp_addon_exports.cpp): they open the game's port on InitializeDLL, close it on
/// FinalizeDLL and ask the adapter for a sample on GetDataPhysics.
#pragma once

#include <ormcs_addon/addon_interface.h>

#include "udp_server.h"

namespace addon {

struct UdpGame {
    /// Called by InitializeDLL before the port is opened; may be null.
    void (*initialize)();
    /// Reads the next sample from `server` for the running executable: 1 with `data` filled,
    /// 0 with `data` cleared (usually through ReceiveSample()).
    int (*receive)(CUDPServer& server, const char16_t* exeName, PhysicsData& data);
};

/// The adapter's reader, defined once by each UDP adapter.
extern const UdpGame kUdpGame;

}  // namespace addon
