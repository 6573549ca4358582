/// @file f1_decoder.h
/// @brief Turns one Codemasters telemetry datagram into a sample: the F1 2018-2021 motion packet
/// and the older flat datagram of F1 2010-2017, DiRT, GRID and WRC Generations.
///
/// Pure functions over bytes; the only state is the lap/stationary bookkeeping of the older
/// datagram, which the caller owns and passes in.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ormcs/physics_data.h>

#include "byte_reader.h"

namespace addon::f1 {

/// Smallest older-format datagram (37 floats).
inline constexpr std::size_t kOldFormatMinBytes = 148;
/// Older-format datagrams of at least this length also carry the engine rate (38th float).
inline constexpr std::size_t kOldFormatRpmBytes = 152;

/// Bookkeeping of the older datagram that survives between datagrams.
struct LapState {
    std::int32_t previousLap = 0;      ///< lap number of the last decoded datagram
    double previousLapTime = 0.0;      ///< current-lap time of the last decoded datagram, s
    double bestLap = -1.0;             ///< best lap time so far, s; -1 = none
    float stationaryReference = 0.0f;  ///< game time at which the car last stood still, s
};

/// What the F1 2020 and 2021 packets besides motion tell about the player's car, kept between
/// datagrams and merged into each motion sample: the car telemetry packet (id 6) gives speed,
/// gear and engine rate, the participants packet (id 4, every few seconds) the player's team,
/// which names the car ("team 3"). Without them a motion sample carries neither, as the motion
/// packet has no such fields.
struct PlayerCar {
    bool haveTelemetry = false;
    double speedKmh = 0.0;
    double rpm = 0.0;
    std::int32_t gear = 0;
    char16_t name[kVehicleNameChars] = {};  ///< empty until a participants packet came
};

/// How the game's executable changes the older datagram's meaning.
struct GameRules {
    bool wrcGenerations = false;  ///< WRC Generations: speed unconverted, lap time 0 ignored
    bool gearMinusOne = false;    ///< F1 2010-2019 send gear + 1 in the older datagram
};

/// The rules for the executable name the host passes (case-insensitive; null = none apply).
GameRules RulesForExe(const char16_t* exeName);

/// Decodes one datagram into `out` (which the caller has cleared). Returns true when a sample
/// was written; false when the datagram is of another packet type, of no known format,
/// truncated, or carries values that do not make a finite sample. `state` changes only when an
/// older-format datagram gives a sample.
bool DecodeDatagram(ByteView datagram, const GameRules& rules, LapState& state, PhysicsData& out);
/// The same, also taking the player's car from the car telemetry and participants packets of
/// the 2020 and 2021 formats into `car` and from `car` into every motion sample.
bool DecodeDatagram(ByteView datagram, const GameRules& rules, LapState& state, PlayerCar& car,
                    PhysicsData& out);

}  // namespace addon::f1
