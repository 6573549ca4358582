/*
 * Adapts the engine interface to the ormcs C library: nearly every method passes its arguments
 * through and returns the library's result untouched. The exceptions fetch the open-error text in
 * two calls, view a sample's leading doubles as a MotionBlock, and keep a copy of the last
 * actuator setting the library accepted, under layoutMutex_, so other threads can read it. One
 * more finds the folder of the module that exports the library.
 */
#include "core/ormcs_engine.h"

#include <ormcs/ormcs.h>

#include "platform/dynamic_library.h"

namespace core {

int OrmcsEngine::OpenControlMiconEX(const ComSetting* s) {
    return ormcsOpenControlMiconEX(s);
}
std::string OrmcsEngine::GetOpenErrorControlMiconEX() {
    // Asked once for the length, then for the text: the reason cannot change in between, as
    // only the run thread opens the link.
    const int length = ormcsGetOpenErrorControlMiconEX(nullptr, 0);
    if (length <= 0)
        return {};
    // One character beyond length, passed as the buffer size, leaves room for a terminator.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ormcsGetOpenErrorControlMiconEX(text.data(), length + 1);
    // The string is cut to the smaller of the copied count and the first length, so no trailing
    // zero bytes remain: a length of 20 with 20 copied gives 20 characters.
    text.resize(static_cast<std::size_t>(copied < length ? copied : length));
    return text;
}
int OrmcsEngine::GetSettingControlMiconEX(int out[2]) {
    // out must hold two ints.
    return ormcsGetSettingControlMiconEX(out);
}
int OrmcsEngine::CloseControlMiconEX() {
    return ormcsCloseControlMiconEX();
}
int OrmcsEngine::ReqIsControlMiconEX(int t) {
    return ormcsReqIsControlMiconEX(t);
}
int OrmcsEngine::ReqVerControlMiconEX(int t) {
    return ormcsReqVerControlMiconEX(t);
}
void OrmcsEngine::ClearResDataControlMiconEX() {
    ormcsClearResDataControlMiconEX();
}
int OrmcsEngine::GetResDataControlMiconEX(ResponseRecord* out) {
    return ormcsGetResDataControlMiconEX(out);
}
int OrmcsEngine::RecvProcMiconEX() {
    return ormcsRecvProcMiconEX();
}
int OrmcsEngine::SendControlMiconDefPos(const BoardInfo* b, int f) {
    return ormcsSendControlMiconDefPos(b, f);
}
int OrmcsEngine::SetStateControlMicon(const BodySetting* body, const ChairSetting* chair,
                                      const BodyBaseSetting* base, const ShiftShockSetting* shift) {
    return ormcsSetStateControlMicon(body, chair, base, shift);
}
int OrmcsEngine::SendControlMicon(const double* motion, const VehicleStatus* status,
                                  const BoardInfo* board, int flags, double* slipOut) {
    // The motion block is the first 360 bytes of a sample: 45 doubles in MotionBlock order.
    return ormcsSendControlMicon(reinterpret_cast<const MotionBlock*>(motion), status, board, flags,
                                 slipOut);
}
int OrmcsEngine::SendPublicControlMiconActuator(const AxisCommand* axes) {
    return ormcsSendPublicControlMiconActuator(axes);
}
int OrmcsEngine::GetStateControlMiconEX(ControllerState* state, SlaveTable* slaves) {
    return ormcsGetStateControlMiconEX(state, slaves);
}

int OrmcsEngine::GetSentTargetsControlMiconEX(SentTargets* out) {
    return ormcsGetSentTargetsControlMiconEX(out);
}
int OrmcsEngine::SendInternal(int port, const InternalOutRecord* r) {
    return ormcsSendInternal(port, r);
}
int OrmcsEngine::CreateUDPClient() {
    return ormcsCreateUDPClient();
}
int OrmcsEngine::DeleteUDPClient() {
    return ormcsDeleteUDPClient();
}
int OrmcsEngine::ReqTCPSetting(int port) {
    return ormcsReqTCPSetting(port);
}
// The list pointer and count are filled by the library; this wrapper neither copies nor frees
// them.
int OrmcsEngine::GetResTCPSettingData(BoardSearchEntry** list, int* count) {
    return ormcsGetResTCPSettingData(list, count);
}
void OrmcsEngine::DelResTCPSettingData() {
    ormcsDelResTCPSettingData();
}
void OrmcsEngine::StopECat() {
    ormcsStopECat();
}
int OrmcsEngine::GetSlaveCntECat() {
    return ormcsGetSlaveCntECat();
}
int OrmcsEngine::IsSETONECat() {
    return ormcsIsSETONECat();
}
int OrmcsEngine::GetSlaveCntMNet() {
    return ormcsGetSlaveCntMNet();
}
int OrmcsEngine::GetSetonSlaveCntMNet() {
    return ormcsGetSetonSlaveCntMNet();
}
int OrmcsEngine::IsEMGMNet() {
    return ormcsIsEMGMNet();
}

int OrmcsEngine::StartHook(std::uintptr_t target) {
    // The integer handle is cast to the library's window type.
    return ormcsStartHook(static_cast<OrmcsWindow>(target));
}
int OrmcsEngine::EndHook() {
    return ormcsEndHook();
}
int OrmcsEngine::SetActuatorSetting(ActuatorSetting* setting) {
    const int result = ormcsSetActuatorSetting(setting);
    // Only a result of 0 updates the cached copy, so a rejected setting leaves the earlier layout,
    // or none, in place.
    if (result == 0) {
        // The library checked the record in place: the copy is what it now drives.
        std::lock_guard lock(layoutMutex_);
        // Copied after the call, so the cache holds the record as the library left it.
        layout_ = *setting;
        hasLayout_ = true;
    }
    return result;
}
bool OrmcsEngine::GetActuatorLayout(ActuatorSetting* out) {
    std::lock_guard lock(layoutMutex_);
    // Returns false until a SetActuatorSetting call has returned 0, and also for a null out; the
    // copy is made under the lock, so it never mixes two settings.
    if (!hasLayout_ || out == nullptr)
        return false;
    *out = layout_;
    return true;
}
int OrmcsEngine::SendControlMiconActuator(const ActuatorSlot* slot, const ActuatorMove* move,
                                          const ActuatorTarget* target, const BoardInfo* board,
                                          int flags) {
    return ormcsSendControlMiconActuator(slot, move, target, board, flags);
}
int OrmcsEngine::LoadLibECat() {
    return ormcsLoadLibECat();
}
int OrmcsEngine::IsLoadLibECat() {
    return ormcsIsLoadLibECat();
}
void OrmcsEngine::FreeLibECat() {
    ormcsFreeLibECat();
}
int OrmcsEngine::LoadLibMNet() {
    return ormcsLoadLibMNet();
}
int OrmcsEngine::IsLoadLibMNet() {
    return ormcsIsLoadLibMNet();
}
void OrmcsEngine::FreeLibMNet() {
    ormcsFreeLibMNet();
}
std::string OrmcsEngine::DriverFolder() {
    // The engine loads the drivers from its own folder: the one of the module that holds its
    // exports (the program is position independent, so this address is the library's own).
    return platform::ModuleDirectory(reinterpret_cast<const void*>(&ormcsLoadLibECat));
}
int OrmcsEngine::CreateInternal() {
    return ormcsCreateInternal();
}
int OrmcsEngine::CloseInternal() {
    return ormcsCloseInternal();
}
int OrmcsEngine::StartSearchControlMiconUDP(BoardSearchCallback callback, void* user, int udpPort,
                                            int timeoutMs) {
    // The callback and user pointer go to the library unchanged, along with the port and timeout.
    return ormcsStartSearchControlMiconUDP(callback, user, udpPort, timeoutMs);
}
void OrmcsEngine::StopSearchControlMiconUDP() {
    ormcsStopSearchControlMiconUDP();
}
int OrmcsEngine::GetAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                            int descriptionChars) {
    return ormcsGetAdapter(first, name, nameChars, description, descriptionChars);
}
void OrmcsEngine::FreeAdapter() {
    ormcsFreeAdapter();
}

}  // namespace core
