/// @file vehicle_info.h
/// @brief `VehicleInfo`: which game runs and which vehicle it last reported.
///
/// Held by the addon registry as the current game and embedded in every user motion
/// (`tagUSER_MOTION_DATA` bytes 128-1295), so its layout is fixed.
#pragma once

#include <cstddef>
#include <type_traits>

/// UTF-16 characters of a game key or game title, terminator included.
inline constexpr int kGameKeyChars = 260;
/// UTF-16 characters of a vehicle name, terminator included (same as `PhysicsData` name).
inline constexpr int kVehicleInfoNameChars = 64;

/// Game key, game title and vehicle name of the current game (1168 bytes).
struct VehicleInfo {
    /// 0: game key: lower-cased executable or shared-memory name (`ID_PROCESS` in a user motion).
    char16_t gameKey[kGameKeyChars];
    /// 520: display title of the game (`ID_PROCESS_ALIAS` in a user motion).
    char16_t gameTitle[kGameKeyChars];
    /// 1040: vehicle identification name as the addon reports it (`ID_IDENT` in a user motion);
    /// empty until a sample carries one.
    char16_t vehicleName[kVehicleInfoNameChars];
};

static_assert(sizeof(VehicleInfo) == 1168);
static_assert(offsetof(VehicleInfo, gameKey) == 0);
static_assert(offsetof(VehicleInfo, gameTitle) == 520);
static_assert(offsetof(VehicleInfo, vehicleName) == 1040);
static_assert(std::is_standard_layout_v<VehicleInfo> && std::is_trivially_copyable_v<VehicleInfo>);
