/*
 * Builds the texts shown when a game addon fails to start or the actuator type is out of range.
 * For addons that use a game port, the port is checked for range and then test-bound to tell a
 * busy port from other causes. If the test bind succeeds, a generic text is returned. An empty
 * result from ActuatorTypeFailure means the type is acceptable.
 */
#include "core/game_failure_texts.h"

#include <ormcs/actuator_setting.h>
#include <ormcs_addon/addon_interface.h>

#include "platform/socket_errors.h"

namespace core {

std::string AddonInitFailure(int useGameSetting, const GameSetting& game, std::string_view title) {
    const std::string name = title.empty() ? std::string("the game's") : std::string(title);
    // Only addons that declare ORMCS_USE_GAME_PORT get the port checks.
    if ((useGameSetting & ORMCS_USE_GAME_PORT) != 0) {
        const int port = game.GAME_PORT;
        if (port < 1 || port > 65535) {
            return "the " + name +
                   " addon has no usable UDP port: GAME_PORT=" + std::to_string(port) +
                   " is not one of 1-65535";
        }
        // The addon has let its socket go after failing, so a bind that fails now fails for
        // the reason the addon's did.
        const std::string busy = platform::UdpPortBindError(static_cast<std::uint16_t>(port));
        // rfind at position 0 is a prefix test: only a port held by another program gets the
        // advice appended.
        if (busy.rfind("another program", 0) == 0)
            return busy + ": close it or use telemetry forwarding";
        // An empty text means the bind succeeded, so the port is not the cause and the generic
        // text follows.
        if (!busy.empty())
            return busy;
    }
    return "the " + name + " addon did not start";
}

std::string ActuatorTypeFailure(int actuatorType) {
    // In range means no failure, so the caller gets an empty string.
    if (actuatorType >= kActuatorTypeFirst && actuatorType <= kActuatorTypeLast)
        return {};
    return "actuator type OM=" + std::to_string(actuatorType) + " is not one of " +
           std::to_string(kActuatorTypeFirst) + "-" + std::to_string(kActuatorTypeLast) +
           " (ACTUATOR_SETTING in Setting.ini)";
}

}  // namespace core
