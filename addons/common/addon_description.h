/// @file addon_description.h
/// @brief What every adapter tells the exports all adapters share (addon_exports.cpp): its
/// texts, the game settings and motion it uses, and its factory values per executable. The
/// adapter's own file then defines only what depends on how its game is read: IsSupport,
/// InitializeDLL, FinalizeDLL and GetDataPhysics (for UDP games udp_addon_exports.cpp does).
#pragma once

#include <span>

#include <ormcs_addon/addon_interface.h>

#include "factory_settings.h"

namespace addon {

/// Factory game values of one executable.
struct ExeDefaults {
    const char16_t* exe;
    GameDefaults game;
};

struct AddonDescription {
    const char16_t* supportProcess;         ///< GetSupportProcess
    const char16_t* description;            ///< GetDLLDescription
    const char16_t* version;                ///< GetDLLVersion
    const char16_t* name;                   ///< GetDLLName
    int useGameSetting;                     ///< GetUseGameSetting (ORMCS_USE_GAME_* flags)
    int supportMotion;                      ///< GetSupportMotion
    BodyRates bodyRates;                    ///< factory body rates of every listed executable
    ChairRates chairRates;                  ///< factory seat rates of every listed executable
    std::span<const ExeDefaults> defaults;  ///< executables that get factory values
    /// ReportsVehicleName: ORMCS_VEHICLE_NAME_* for an executable; null = never.
    int (*reportsVehicleName)(const char16_t* exeName) = nullptr;
};

/// For reportsVehicleName: every executable of the addon names the car.
inline int AlwaysNamesTheCar(const char16_t*) {
    return ORMCS_VEHICLE_NAME_ALWAYS;
}

/// The adapter's description, defined once by each adapter.
extern const AddonDescription kAddon;

}  // namespace addon
