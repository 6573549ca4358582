// A library with all thirteen exports that reports API version 6: the host must refuse it.
#include <ormcs_addon/addon_interface.h>

// Each export is an unmangled C symbol with default visibility so the host's loader finds it by
// name, and each returns a fixed value without looking at its arguments; the reported API version
// is what sets this library apart.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT const char16_t* GetSupportProcess() {
    return u"broken.exe/Broken;";
}
EXPORT const char16_t* GetDLLDescription() {
    return u"broken";
}
EXPORT const char16_t* GetDLLVersion() {
    return u"1.0.0.0";
}
EXPORT int GetAPIVersion() {
    return 6;
}
EXPORT const char16_t* GetDLLName() {
    return u"broken";
}
// Accepts every process, so a refusal cannot come from a failed support check.
EXPORT int IsSupport(AddonProcessHandle) {
    return 1;
}
EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA*) {
    return 1;
}
EXPORT int FinalizeDLL() {
    return 1;
}
EXPORT int GetUseGameSetting() {
    return 8;
}
EXPORT int GetSupportMotion(const char16_t*) {
    return 63;
}
// Returns 0 for every call and never writes to the sample.
EXPORT int GetDataPhysics(const char16_t*, PhysicsData*) {
    return 0;
}
EXPORT int GetDataAxis(AxisData*) {
    return 0;
}
EXPORT int GetDefaultSettingData(const char16_t*, BodySetting*, ChairSetting*, BodyBaseSetting*,
                                 GameSetting*) {
    return 1;
}
