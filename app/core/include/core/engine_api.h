/// @file engine_api.h
/// @brief The motion-engine calls the control program makes: the run loop's (EngineApi) and
/// those of start-up and shutdown (ProgramEngineApi).
///
/// The program uses OrmcsEngine (the exports of libormcs.so); tests of the state machines use
/// a scripted engine so every step can be driven on the injectable clock.
#pragma once

#include <cstdint>
#include <string>

#include <ormcs/actuator_setting.h>
#include <ormcs/board_records.h>
#include <ormcs/internal_out_record.h>
#include <ormcs/physics_data.h>
#include <ormcs/setting_data.h>

namespace core {

/// The engine as the run loop sees it; each call mirrors the export of the same name.
class EngineApi {
  public:
    virtual ~EngineApi() = default;
    virtual int OpenControlMiconEX(const ComSetting* setting) = 0;
    /// Why the last serial or TCP open failed (OS error, device or address, usual remedy);
    /// empty when the engine did not say.
    virtual std::string GetOpenErrorControlMiconEX() { return {}; }
    /// {baud, port number} of the open serial port: 1, else 0 (also when the engine does not
    /// say).
    virtual int GetSettingControlMiconEX(int out[2]) {
        (void)out;
        return 0;
    }
    virtual int CloseControlMiconEX() = 0;
    virtual int ReqIsControlMiconEX(int writeTimeoutMs) = 0;
    virtual int ReqVerControlMiconEX(int writeTimeoutMs) = 0;
    virtual void ClearResDataControlMiconEX() = 0;
    virtual int GetResDataControlMiconEX(ResponseRecord* out) = 0;
    virtual int RecvProcMiconEX() = 0;
    virtual int SendControlMiconDefPos(const BoardInfo* board, int flags) = 0;
    virtual int SetStateControlMicon(const BodySetting* body, const ChairSetting* chair,
                                     const BodyBaseSetting* base,
                                     const ShiftShockSetting* shift) = 0;
    virtual int SendControlMicon(const double* motion, const VehicleStatus* status,
                                 const BoardInfo* board, int flags, double* slipOut) = 0;
    virtual int SendPublicControlMiconActuator(const AxisCommand* axes) = 0;
    virtual int GetStateControlMiconEX(ControllerState* state, SlaveTable* slaves) = 0;
    /// The last position the open link took for each of axes 1..8, and whether one was taken
    /// since it opened: 1, or 0 for null. Never waits for another thread's engine call and never
    /// allocates, so the run thread reads it after every step for the live actuator view.
    virtual int GetSentTargetsControlMiconEX(SentTargets* out) = 0;
    virtual int SendInternal(int udpPort, const InternalOutRecord* record) = 0;
    virtual int CreateUDPClient() = 0;
    virtual int DeleteUDPClient() = 0;
    virtual int ReqTCPSetting(int udpPort) = 0;
    virtual int GetResTCPSettingData(BoardSearchEntry** list, int* count) = 0;
    virtual void DelResTCPSettingData() = 0;
    virtual void StopECat() = 0;
    virtual int GetSlaveCntECat() = 0;
    virtual int IsSETONECat() = 0;
    virtual int GetSlaveCntMNet() = 0;
    virtual int GetSetonSlaveCntMNet() = 0;
    virtual int IsEMGMNet() = 0;
    /// Copies the actuator layout the engine last accepted through this object (after its own
    /// checks) into `out`. False when none was set through it. (Read by the test move, which
    /// sweeps one axis through the stroke the layout gives it.)
    virtual bool GetActuatorLayout(ActuatorSetting* out) {
        (void)out;
        return false;
    }
};

/// The engine as the whole program sees it: the run loop's calls plus those of start-up and
/// shutdown (hook, actuator layout, field-bus drivers, internal output).
class ProgramEngineApi : public EngineApi {
  public:
    virtual int StartHook(std::uintptr_t target) = 0;
    virtual int EndHook() = 0;
    virtual int SetActuatorSetting(ActuatorSetting* setting) = 0;
    /// One command to one actuator (the actuator setting dialog's test moves).
    virtual int SendControlMiconActuator(const ActuatorSlot* slot, const ActuatorMove* move,
                                         const ActuatorTarget* target, const BoardInfo* board,
                                         int flags) = 0;
    virtual int LoadLibECat() = 0;
    virtual int IsLoadLibECat() = 0;
    virtual void FreeLibECat() = 0;
    virtual int LoadLibMNet() = 0;
    virtual int IsLoadLibMNet() = 0;
    virtual void FreeLibMNet() = 0;
    /// The folder the field-bus drivers are loaded from (that of the engine library); empty
    /// when unknown.
    virtual std::string DriverFolder() { return {}; }
    virtual int CreateInternal() = 0;
    virtual int CloseInternal() = 0;

    /// Called on the engine's search thread once per answering board.
    using BoardSearchCallback = int (*)(void* user, int ipv4HostOrder, const BoardInfo* board,
                                        int tcpPort);
    /// Board search of the communication dialog (timeoutMs 0: until stopped).
    virtual int StartSearchControlMiconUDP(BoardSearchCallback callback, void* user, int udpPort,
                                           int timeoutMs) = 0;
    /// Once it returns, the search callback is not called any more.
    virtual void StopSearchControlMiconUDP() = 0;
    /// The EtherCAT driver's adapter list: first 1 restarts it; non-zero while one was returned.
    virtual int GetAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                           int descriptionChars) = 0;
    virtual void FreeAdapter() = 0;
};

}  // namespace core
