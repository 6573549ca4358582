/*
 * Rebinds the server to the game's port, sizes its receive buffer when one is set, then loads
 * forwarding targets, refusing any on the port actually bound.
 */
#include "udp_adapter.h"

namespace addon {

int OpenGamePort(CUDPServer& server, const GameSetting& game) {
    server.close();
    if (!server.open(static_cast<std::uint16_t>(game.GAME_PORT & 0xFFFF)))
        return 0;
    if (game.GAME_DATA_BUFF_SIZE != 0 && !server.setReceiveBuffer(game.GAME_DATA_BUFF_SIZE))
        return 0;
    server.forwarder().Load(server.localPort());
    return 1;
}

}  // namespace addon
