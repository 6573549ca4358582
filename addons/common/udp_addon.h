/// @file udp_addon.h
/// @brief What one UDP telemetry adapter tells the exports every UDP adapter shares
/// (udp_addon_exports.cpp): its texts, the game settings it uses, its factory values per
/// executable and how it turns datagrams into a sample. The exports open the game's port on
/// InitializeDLL, close it on FinalizeDLL and answer everything else from this description.
#pragma once

#include <cstddef>
#include <span>

#include <ormcs_addon/addon_interface.h>

#include "factory_settings.h"
#include "udp_server.h"

namespace addon {

/// Factory game values of one executable.
struct ExeDefaults {
    const char16_t* exe;
    GameDefaults game;
};

struct UdpAddon {
    const char16_t* supportProcess;         ///< GetSupportProcess
    const char16_t* description;            ///< GetDLLDescription
    const char16_t* version;                ///< GetDLLVersion
    const char16_t* name;                   ///< GetDLLName
    int useGameSetting;                     ///< GetUseGameSetting (ORMCS_USE_GAME_* flags)
    BodyRates bodyRates;                    ///< body rates handed out for every listed executable
    std::span<const ExeDefaults> defaults;  ///< executables that get factory values
    /// Called by InitializeDLL before the port is opened; may be null.
    void (*initialize)();
    /// Reads the next sample from `server` for the running executable: 1 with `data` filled,
    /// 0 with `data` cleared (usually through ReceiveSample()).
    int (*receive)(CUDPServer& server, const char16_t* exeName, PhysicsData& data);
};

/// The adapter's description, defined once by each UDP adapter.
extern const UdpAddon kUdpAddon;

}  // namespace addon
