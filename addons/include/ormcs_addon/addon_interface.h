/// @file addon_interface.h
/// @brief The binary contract between the control program and a telemetry adapter ("addon").
///
/// An addon is a shared library in the `addon` folder beside the control program. It exports
/// exactly the thirteen functions declared below, with C linkage and undecorated names. The host
/// loads a library only when all thirteen resolve and GetAPIVersion() returns
/// #ORMCS_ADDON_API_VERSION; anything else is ignored.
///
/// Rules every addon follows:
/// - Results are ints: 1 (or nonzero) for success / "a fresh sample", 0 for failure / "nothing
/// new".
///   No export throws or reports error text.
/// - The host owns every record; an addon only writes into what it is given during the call and
///   keeps no pointer to it afterwards.
/// - Text is UTF-16 (`char16_t`). Executable names handed to an addon are lower-cased by the host;
///   an addon compares them case-insensitively anyway.
/// - GetDataPhysics() clears the whole 616-byte sample before filling it.
///
/// An outside addon author needs this header plus the record headers it includes
/// (`ormcs/physics_data.h`, `ormcs/setting_data.h`).
#pragma once

#include <stdint.h>

#include <ormcs/physics_data.h>
#include <ormcs/setting_data.h>

/// The API version the host accepts.
#define ORMCS_ADDON_API_VERSION 7

/// Handle of the running game's process, as the host hands it to IsSupport() and InitializeDLL().
///
/// It is an opaque pointer-sized value. On Linux it carries the game's process id:
/// `(AddonProcessHandle)(uintptr_t)pid`; use AddonProcessHandleToPid() to get it back. A null
/// handle means "no process" (the host matched a shared-memory source instead). The value is only
/// valid during the call; an addon that needs the process later keeps its own copy of the id and
/// checks that the process still runs before it reads from it.
typedef void* AddonProcessHandle;

#ifdef __cplusplus
/// Builds the handle the host passes for process `pid`.
inline AddonProcessHandle AddonProcessHandleFromPid(int pid) {
    return reinterpret_cast<AddonProcessHandle>(static_cast<uintptr_t>(static_cast<unsigned>(pid)));
}
/// The process id carried by `handle` (0 for a null handle).
inline int AddonProcessHandleToPid(AddonProcessHandle handle) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(handle));
}
#endif

/// @name GetUseGameSetting() mask: which GameSetting fields the addon uses.
/// The game setting dialog enables only the matching controls.
/// @{
#define ORMCS_USE_GAME_USER 1       ///< GAME_USER (player name)
#define ORMCS_USE_GAME_PORT 2       ///< GAME_PORT, GAME_USE_PORT_S, GAME_PORT_S
#define ORMCS_USE_GAME_BUFF_SIZE 4  ///< GAME_DATA_BUFF_SIZE
#define ORMCS_USE_GAME_SAMPLING 8   ///< GAME_SAMPLING
#define ORMCS_USE_GAME_D_TIME 16    ///< GAME_D_TIME and GAME_PW
/// @}

/// @name GetSupportMotion() mask: which motions the addon's data can drive.
/// @{
#define ORMCS_MOTION_BODY_GRAVITY 1       ///< body: gravity (accelerations)
#define ORMCS_MOTION_BODY_ROLL_PITCH 2    ///< body: roll and pitch
#define ORMCS_MOTION_SEAT_FORWARD_BACK 4  ///< seat: forward and back
#define ORMCS_MOTION_SEAT_RIGHT_LEFT 8    ///< seat: right and left
#define ORMCS_MOTION_SEAT_REAR_SLIDE 16   ///< seat: rear slide
#define ORMCS_MOTION_RESERVED_32 32       ///< set by some addons, not shown
/// @}

#ifdef __cplusplus
extern "C" {
#endif

/// Supported-process list: entries "exe/title" each ended by ";" (the last ";" may be missing);
/// at most 518 characters in all, executable and title at most 259 each. Constant text.
typedef const char16_t* (*PFN_GetSupportProcess)(void);
/// Description shown in the addon tab. Constant text.
typedef const char16_t* (*PFN_GetDLLDescription)(void);
/// Version of four dot-separated numbers, e.g. "8.6.0.0". Constant text.
typedef const char16_t* (*PFN_GetDLLVersion)(void);
/// Always #ORMCS_ADDON_API_VERSION.
typedef int (*PFN_GetAPIVersion)(void);
/// Display name. Constant text.
typedef const char16_t* (*PFN_GetDLLName)(void);
/// 1 when the game's telemetry source is present, 0 when not (yet).
typedef int (*PFN_IsSupport)(AddonProcessHandle process);
/// Connects to the game's telemetry source: 1 connected, 0 failed. May be called again without
/// FinalizeDLL() in between; the addon then starts afresh.
typedef int (*PFN_InitializeDLL)(AddonProcessHandle process, tagSETTING_DATA* setting);
/// Releases everything InitializeDLL() acquired; a second call has no effect. Result ignored.
typedef int (*PFN_FinalizeDLL)(void);
/// Mask of ORMCS_USE_* bits.
typedef int (*PFN_GetUseGameSetting)(void);
/// Mask of ORMCS_MOTION_* bits for the given executable (the addon may ignore the name).
typedef int (*PFN_GetSupportMotion)(const char16_t* exeName);
/// Fills `data` with a fresh sample: nonzero when one was written, 0 when none (the host then
/// discards the record). 0 at once for a null record.
typedef int (*PFN_GetDataPhysics)(const char16_t* exeName, PhysicsData* data);
/// Direct axis commands: nonzero when written, 0 when none.
typedef int (*PFN_GetDataAxis)(AxisData* data);
/// Writes the factory settings for `exeName` into each non-null group. 0 only for a null name;
/// 1 otherwise (also for a name the addon does not serve, in which case nothing is written).
typedef int (*PFN_GetDefaultSettingData)(const char16_t* exeName, BodySetting* body,
                                         ChairSetting* chair, BodyBaseSetting* base,
                                         GameSetting* game);

/// Optional, not one of the thirteen: the descriptor the addon's data arrives on (a socket
/// that becomes readable when the game has sent something), or -1 when it has none now. A
/// host that asks for it promises to wait on that descriptor itself: from this call until the
/// next InitializeDLL() or FinalizeDLL(), GetDataPhysics() returns at once with what has
/// arrived instead of waiting for the game. The descriptor stays the addon's (never closed by
/// the host) and is valid until the next InitializeDLL() or FinalizeDLL(); ask again after
/// every successful InitializeDLL().
typedef int (*PFN_GetDataWaitDescriptor)(void);
/// Optional, not one of the thirteen: why the last GetDataPhysics() gave no sample, as short
/// UTF-8 text for the user ("" when there is nothing to say, e.g. no new data yet). The text
/// belongs to the addon and is valid until the next call into it.
typedef const char* (*PFN_GetDataFailure)(void);

/// @name ReportsVehicleName() results: whether the samples name the car.
/// @{
#define ORMCS_VEHICLE_NAME_NEVER 0      ///< the game's telemetry names no car: `name` stays empty
#define ORMCS_VEHICLE_NAME_ALWAYS 1     ///< every sample carries the car's name
#define ORMCS_VEHICLE_NAME_SOMETIMES 2  ///< only with some versions or plug-ins of the game
/// @}

/// Optional, not one of the thirteen: one of the ORMCS_VEHICLE_NAME_* values for `exeName`,
/// telling whether the samples carry the car's identification name (`VehicleStatus::name`),
/// by which user motions made for one car are told apart from those of another. A host that
/// finds no such export cannot tell.
typedef int (*PFN_ReportsVehicleName)(const char16_t* exeName);

#ifdef __cplusplus
}  // extern "C"
#endif

/// The thirteen export names, in the order the host resolves them.
#define ORMCS_ADDON_EXPORT_NAMES                                                              \
    "GetSupportProcess", "GetDLLDescription", "GetDLLVersion", "GetAPIVersion", "GetDLLName", \
        "IsSupport", "InitializeDLL", "FinalizeDLL", "GetUseGameSetting", "GetSupportMotion", \
        "GetDataPhysics", "GetDataAxis", "GetDefaultSettingData"

/// Number of exports every addon has.
#define ORMCS_ADDON_EXPORT_COUNT 13

/// The optional exports a host may resolve besides the thirteen (PFN_GetDataWaitDescriptor,
/// PFN_GetDataFailure).
#define ORMCS_ADDON_WAIT_EXPORT_NAME "GetDataWaitDescriptor"
#define ORMCS_ADDON_FAILURE_EXPORT_NAME "GetDataFailure"

/// The optional export that says whether the samples name the car (PFN_ReportsVehicleName).
#define ORMCS_ADDON_VEHICLE_NAME_EXPORT_NAME "ReportsVehicleName"
