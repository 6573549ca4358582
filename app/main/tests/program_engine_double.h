// The whole engine as the window program sees it, for tests: the run loop's calls go to a
// ScriptedEngine, the start-up and shutdown calls are answered from fields the test sets.
#pragma once

#include <atomic>
#include <string>

#include "core/engine_api.h"
#include "scripted_engine.h"

namespace rigtest {

// The run-loop calls forward to run with their arguments unchanged, so a test scripts and reads
// those through run; the driver, hook, actuator and search calls are answered here from the public
// fields or from fixed values.
class ProgramEngineDouble final : public core::ProgramEngineApi {
  public:
    // Public, so a test can script the answers and read the recorded calls directly.
    core::ScriptedEngine run;  ///< answers and records of the run loop's calls
    // The same field answers both LoadLibECat and IsLoadLibECat, and FreeLibECat changes nothing,
    // so a driver that "loads" keeps reporting as loaded.
    bool ecatDriver = false;   ///< whether the EtherCAT driver "loads"
    bool mnetDriver = false;
    // DriverFolder returns this string unchanged.
    std::string driverFolder;  ///< where the drivers are "looked for" (empty: unknown)
    // Returned as is by SetActuatorSetting; the default 0 lets the settings through.
    int actuatorResult = 0;    ///< -1: the actuator settings are refused
    // Atomic, so the test may read the count while another thread calls StartHook.
    std::atomic<int> hookStarts{0};
    /// What StartHook answers: -1 no keyboard readable (as without input permission), 0 read.
    int hookResult = -1;
    std::atomic<int> hookEnds{0};

    // Each call in this block only passes through to run and returns its answer.
    int OpenControlMiconEX(const ComSetting* s) override { return run.OpenControlMiconEX(s); }
    int CloseControlMiconEX() override { return run.CloseControlMiconEX(); }
    int ReqIsControlMiconEX(int t) override { return run.ReqIsControlMiconEX(t); }
    int ReqVerControlMiconEX(int t) override { return run.ReqVerControlMiconEX(t); }
    void ClearResDataControlMiconEX() override { run.ClearResDataControlMiconEX(); }
    int GetResDataControlMiconEX(ResponseRecord* out) override {
        return run.GetResDataControlMiconEX(out);
    }
    int RecvProcMiconEX() override { return run.RecvProcMiconEX(); }
    int SendControlMiconDefPos(const BoardInfo* b, int f) override {
        return run.SendControlMiconDefPos(b, f);
    }
    int SetStateControlMicon(const BodySetting* body, const ChairSetting* chair,
                             const BodyBaseSetting* base, const ShiftShockSetting* shift) override {
        return run.SetStateControlMicon(body, chair, base, shift);
    }
    int SendControlMicon(const double* motion, const VehicleStatus* status, const BoardInfo* board,
                         int flags, double* slip) override {
        return run.SendControlMicon(motion, status, board, flags, slip);
    }
    int SendPublicControlMiconActuator(const AxisCommand* axes) override {
        return run.SendPublicControlMiconActuator(axes);
    }
    int GetStateControlMiconEX(ControllerState* s, SlaveTable* t) override {
        return run.GetStateControlMiconEX(s, t);
    }
    int GetSentTargetsControlMiconEX(SentTargets* out) override {
        return run.GetSentTargetsControlMiconEX(out);
    }
    int SendInternal(int port, const InternalOutRecord* r) override {
        return run.SendInternal(port, r);
    }
    int CreateUDPClient() override { return run.CreateUDPClient(); }
    int DeleteUDPClient() override { return run.DeleteUDPClient(); }
    int ReqTCPSetting(int port) override { return run.ReqTCPSetting(port); }
    int GetResTCPSettingData(BoardSearchEntry** list, int* count) override {
        return run.GetResTCPSettingData(list, count);
    }
    void DelResTCPSettingData() override { run.DelResTCPSettingData(); }
    void StopECat() override { run.StopECat(); }
    int GetSlaveCntECat() override { return run.GetSlaveCntECat(); }
    int IsSETONECat() override { return run.IsSETONECat(); }
    int GetSlaveCntMNet() override { return run.GetSlaveCntMNet(); }
    int GetSetonSlaveCntMNet() override { return run.GetSetonSlaveCntMNet(); }
    int IsEMGMNet() override { return run.IsEMGMNet(); }

    // The argument is ignored; each call is counted and answered with hookResult, so by default
    // the hook does not start.
    int StartHook(std::uintptr_t) override {
        ++hookStarts;
        return hookResult;
    }
    // Counted like StartHook, and always answers 0.
    int EndHook() override {
        ++hookEnds;
        return 0;
    }
    int SetActuatorSetting(ActuatorSetting*) override { return actuatorResult; }
    // Accepted with 0 and not recorded, unlike the run-loop calls that go to run.
    int SendControlMiconActuator(const ActuatorSlot*, const ActuatorMove*, const ActuatorTarget*,
                                 const BoardInfo*, int) override {
        return 0;
    }
    // With mnetDriver false, LoadLibMNet and IsLoadLibMNet both return 0, so the Motionnet driver
    // never reports as loaded.
    int LoadLibECat() override { return ecatDriver ? 1 : 0; }
    int IsLoadLibECat() override { return ecatDriver ? 1 : 0; }
    void FreeLibECat() override {}
    int LoadLibMNet() override { return mnetDriver ? 1 : 0; }
    int IsLoadLibMNet() override { return mnetDriver ? 1 : 0; }
    std::string DriverFolder() override { return driverFolder; }
    void FreeLibMNet() override {}
    // CreateInternal always answers 1 and CloseInternal 0, whatever the test sets.
    int CreateInternal() override { return 1; }
    int CloseInternal() override { return 0; }
    // The search never calls its callback, and GetAdapter writes nothing into the buffers and
    // answers 0.
    int StartSearchControlMiconUDP(BoardSearchCallback, void*, int, int) override { return 0; }
    void StopSearchControlMiconUDP() override {}
    int GetAdapter(int, char16_t*, int, char16_t*, int) override { return 0; }
    void FreeAdapter() override {}
};

}  // namespace rigtest
