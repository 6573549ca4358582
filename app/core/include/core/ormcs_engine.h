/// @file ormcs_engine.h
/// @brief EngineApi over the exports of libormcs.so.
#pragma once

#include <mutex>

#include "core/engine_api.h"

namespace core {

/// The motion engine library as the run loop calls it.
class OrmcsEngine final : public ProgramEngineApi {
  public:
    int OpenControlMiconEX(const ComSetting* setting) override;
    int CloseControlMiconEX() override;
    // Asks whether a board answers on the open link; writeTimeoutMs bounds the send, and a request
    // the link does not take in time is the case LinkBroke describes.
    int ReqIsControlMiconEX(int writeTimeoutMs) override;
    int ReqVerControlMiconEX(int writeTimeoutMs) override;
    void ClearResDataControlMiconEX() override;
    int GetResDataControlMiconEX(ResponseRecord* out) override;
    int RecvProcMiconEX() override;
    int SendControlMiconDefPos(const BoardInfo* board, int flags) override;
    int SetStateControlMicon(const BodySetting* body, const ChairSetting* chair,
                             const BodyBaseSetting* base, const ShiftShockSetting* shift) override;
    int SendControlMicon(const double* motion, const VehicleStatus* status, const BoardInfo* board,
                         int flags, double* slipOut) override;
    int SendPublicControlMiconActuator(const AxisCommand* axes) override;
    int GetStateControlMiconEX(ControllerState* state, SlaveTable* slaves) override;
    int GetSentTargetsControlMiconEX(SentTargets* out) override;
    int SendInternal(int udpPort, const InternalOutRecord* record) override;
    int CreateUDPClient() override;
    int DeleteUDPClient() override;
    int ReqTCPSetting(int udpPort) override;
    int GetResTCPSettingData(BoardSearchEntry** list, int* count) override;
    void DelResTCPSettingData() override;
    void StopECat() override;
    int GetSlaveCntECat() override;
    int IsSETONECat() override;
    int GetSlaveCntMNet() override;
    int GetSetonSlaveCntMNet() override;
    int IsEMGMNet() override;
    // Starts the library's keyboard hook; the key events it posts are turned into hot-key commands
    // by HotKeyDecoder.
    int StartHook(std::uintptr_t target) override;
    int EndHook() override;
    // The layout handed to the library; FramesPerTick(layout) gives the frames one tick sends with
    // it, which CProcessOperation::SetFramesPerTick hands to later runs.
    int SetActuatorSetting(ActuatorSetting* setting) override;
    bool GetActuatorLayout(ActuatorSetting* out) override;
    int SendControlMiconActuator(const ActuatorSlot* slot, const ActuatorMove* move,
                                 const ActuatorTarget* target, const BoardInfo* board,
                                 int flags) override;
    // The engine's reason for a failed open; PortOpenFailure takes such text as osError and, when
    // it is empty, names the target and the usual fix instead.
    std::string GetOpenErrorControlMiconEX() override;
    int GetSettingControlMiconEX(int out[2]) override;
    int LoadLibECat() override;
    int IsLoadLibECat() override;
    void FreeLibECat() override;
    int LoadLibMNet() override;
    int IsLoadLibMNet() override;
    void FreeLibMNet() override;
    // The folder the engine loads field-bus drivers from, as FieldBusFallbackNote takes it; an
    // empty result is named there as beside libormcs.so.
    std::string DriverFolder() override;
    int CreateInternal() override;
    int CloseInternal() override;
    // Starts the network search for boards on udpPort, the port BoardSearchProgress names;
    // StopSearchControlMiconUDP ends it.
    int StartSearchControlMiconUDP(BoardSearchCallback callback, void* user, int udpPort,
                                   int timeoutMs) override;
    void StopSearchControlMiconUDP() override;
    int GetAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                   int descriptionChars) override;
    void FreeAdapter() override;

  private:
    // The layout as the library accepted it: set by the UI thread (start-up, the actuator
    // dialog), read by the run thread.
    std::mutex layoutMutex_;
    // Guarded by layoutMutex_ together with hasLayout_, since the UI thread writes them while the
    // run thread reads them.
    ActuatorSetting layout_{};
    // Starts false: no layout has been accepted yet.
    bool hasLayout_ = false;
};

}  // namespace core
