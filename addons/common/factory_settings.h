/// @file factory_settings.h
/// @brief The factory motion settings an addon hands out per game (GetDefaultSettingData).
#pragma once

#include <cstdint>

#include <ormcs/setting_data.h>

namespace addon {

/// The body rates that differ between addons.
struct BodyRates {
    double frontBack;  ///< BODY_RATE_FR
    double leftRight;  ///< BODY_RATE_FL
    double upDown;     ///< BODY_RATE_UD
};

/// The seat rates that differ between addons.
struct ChairRates {
    double frontBack;    ///< CHAIR_RATE_FB
    double rightLeft;    ///< CHAIR_RATE_RL
    double rotateRear;   ///< CHAIR_RATE_R_R
    double rotateFront;  ///< CHAIR_RATE_R_F
    double slideStart;   ///< CHAIR_SLIDE_S
};

/// Seat rates of every addon except the Assetto Corsa one.
inline constexpr ChairRates kCommonChairRates = {6.5, 3.5, 6.5, 6.5, 0.035};

/// The game values for one executable.
struct GameDefaults {
    std::int32_t port;        ///< GAME_PORT
    std::int32_t bufferSize;  ///< GAME_DATA_BUFF_SIZE; negative = not written
    std::int32_t samplingMs;  ///< GAME_SAMPLING
};

/// Writes the factory values into each non-null group; fields not named here keep what the
/// caller put there.
void WriteFactorySettings(const BodyRates& bodyRates, const ChairRates& chairRates,
                          const GameDefaults& game, BodySetting* body, ChairSetting* chair,
                          BodyBaseSetting* base, GameSetting* gameSetting);

}  // namespace addon
