/// @file addon_functions.h
/// @brief The thirteen entry points of one loaded addon, and the check a host applies before it
/// uses a library: every export resolves and the API version is #ORMCS_ADDON_API_VERSION.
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
};

/// Resolves all thirteen exports through `lookup(name)` (for example a dlsym wrapper) and checks
/// the API version. Returns true only when every export was found and GetAPIVersion() returned
/// #ORMCS_ADDON_API_VERSION; `out` is then complete. On false the library must not be used.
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
    if (!all || f.GetAPIVersion() != ORMCS_ADDON_API_VERSION)
        return false;
    out = f;
    return true;
}
