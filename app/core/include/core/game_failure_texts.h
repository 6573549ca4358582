/// @file game_failure_texts.h
/// @brief Reason texts for the game rows: why an addon did not start, why no frame could be
/// computed for the actuators.
#pragma once

#include <string>
#include <string_view>

#include <ormcs/setting_data.h>

namespace core {

/// Why InitializeDLL failed. An addon that listens on the game's UDP port (`useGameSetting`
/// has ORMCS_USE_GAME_PORT) most often failed because another program (a dashboard, a second
/// telemetry tool) holds that port: the port is probed and the text says so, with the fix.
/// Otherwise the text names the addon (`title`, UTF-8).
std::string AddonInitFailure(int useGameSetting, const GameSetting& game, std::string_view title);

/// Why "Data send" failed: an actuator type (`OM`) outside 1-5 has no layout to compute
/// frames for. Empty for a valid type (the engine refused for another reason).
std::string ActuatorTypeFailure(int actuatorType);

}  // namespace core
