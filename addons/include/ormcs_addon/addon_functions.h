/// @file addon_functions.h
/// @brief The thirteen entry points of one loaded addon (and the two optional ones), and
/// the check a host applies before it uses a library: every one of the thirteen resolves and the
/// API version is #ORMCS_ADDON_API_VERSION.
#pragma once

#include <type_traits>

#include <ormcs_addon/addon_interface.h>

/// The resolved exports of one addon library.
struct AddonFunctions {
    PFN_GetSupportProcess GetSupportProcess = nullptr;
    PFN_GetDLLDescription GetDLLDescription = nullptr;
    PFN_GetDLLVersion GetDLLVersion = nullptr;
    PFN_GetAPIVersion GetAPIVersion = nullptr;
    PFN_GetDLLName GetDLLName = nullptr;
    PFN_IsSupport IsSupport = nullptr;
    PFN_InitializeDLL InitializeDLL = nullptr;
    PFN_FinalizeDLL FinalizeDLL = nullptr;
    PFN_GetUseGameSetting GetUseGameSetting = nullptr;
    PFN_GetSupportMotion GetSupportMotion = nullptr;
    PFN_GetDataPhysics GetDataPhysics = nullptr;
    PFN_GetDataAxis GetDataAxis = nullptr;
    PFN_GetDefaultSettingData GetDefaultSettingData = nullptr;
    /// Optional: null when the library does not export it (it is then read as before).
    PFN_GetDataWaitDescriptor GetDataWaitDescriptor = nullptr;
    PFN_GetDataFailure GetDataFailure = nullptr;
    /// Optional: null when the library does not say whether its samples name the car.
    PFN_ReportsVehicleName ReportsVehicleName = nullptr;
};

/// Resolves all thirteen exports, and the optional one when present, through `lookup(name)` (for
/// example a dlsym wrapper) and checks the API version. Returns true only when every one of the
/// thirteen was found and GetAPIVersion() returned #ORMCS_ADDON_API_VERSION; `out` is then
/// complete. On false the library must not be used.
template <typename Lookup>
bool ResolveAddonFunctions(Lookup&& lookup, AddonFunctions& out) {
    AddonFunctions f;
    bool all = true;
    auto get = [&](auto& slot, const char* name) {
        void* p = lookup(name);
        if (p == nullptr)
            all = false;
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    };
    get(f.GetSupportProcess, "GetSupportProcess");
    get(f.GetDLLDescription, "GetDLLDescription");
    get(f.GetDLLVersion, "GetDLLVersion");
    get(f.GetAPIVersion, "GetAPIVersion");
    get(f.GetDLLName, "GetDLLName");
    get(f.IsSupport, "IsSupport");
    get(f.InitializeDLL, "InitializeDLL");
    get(f.FinalizeDLL, "FinalizeDLL");
    get(f.GetUseGameSetting, "GetUseGameSetting");
    get(f.GetSupportMotion, "GetSupportMotion");
    get(f.GetDataPhysics, "GetDataPhysics");
    get(f.GetDataAxis, "GetDataAxis");
    get(f.GetDefaultSettingData, "GetDefaultSettingData");
    // The optional exports: their absence does not make the library unusable.
    f.GetDataWaitDescriptor =
        reinterpret_cast<PFN_GetDataWaitDescriptor>(lookup(ORMCS_ADDON_WAIT_EXPORT_NAME));
    f.GetDataFailure =
        reinterpret_cast<PFN_GetDataFailure>(lookup(ORMCS_ADDON_FAILURE_EXPORT_NAME));
    f.ReportsVehicleName =
        reinterpret_cast<PFN_ReportsVehicleName>(lookup(ORMCS_ADDON_VEHICLE_NAME_EXPORT_NAME));
    if (!all || f.GetAPIVersion() != ORMCS_ADDON_API_VERSION)
        return false;
    out = f;
    return true;
}
