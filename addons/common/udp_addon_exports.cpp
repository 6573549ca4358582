// The exports that depend on how a game is read, the same for every UDP game: compiled into each
// UDP addon library beside the file that defines its addon::kAddon and addon::kUdpGame.

#include "addon_export.h"
#include "sample_plausibility.h"
#include "udp_adapter.h"
#include "udp_addon.h"

namespace {

// One socket per library, open from InitializeDLL to FinalizeDLL.
addon::CUDPServer gServer;

}  // namespace

// The game sends to our port whether or not we listen: nothing to check before opening it.
ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return 1;
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA* setting) {
    if (setting == nullptr)
        return 0;
    if (addon::kUdpGame.initialize != nullptr)
        addon::kUdpGame.initialize();
    return addon::OpenGamePort(gServer, setting->game);
}

ADDON_EXPORT int FinalizeDLL() {
    gServer.close();
    addon::FinishRefusalReport();
    return 1;
}

ADDON_EXPORT int GetDataPhysics(const char16_t* exeName, PhysicsData* data) {
    if (data == nullptr)
        return 0;
    return addon::kUdpGame.receive(gServer, exeName, *data);
}

// Not one of the thirteen: a host that waits on the socket itself asks for it, and from then on
// GetDataPhysics takes what has arrived without waiting (until the port is opened again).
ADDON_EXPORT int GetDataWaitDescriptor() {
    return gServer.waitDescriptor();
}
