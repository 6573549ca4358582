// An engine whose answers a test sets, and which records what the run loop asked of it.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_api.h"

namespace core {

class ScriptedEngine final : public EngineApi {
  public:
    // Answers.
    bool openOk = true;
    std::string openError;  ///< what a failed open says
    int serialPort = 0;     ///< port number an open serial link reports (0: none)
    bool ackAlive = true;   ///< an alive request gets an ACK
    bool answerVersion = true;
    /// False: the open link refuses every request, as a broken connection does.
    bool linkTakesRequests = true;
    char version[3] = {'6', '0', '1'};
    int recvResult = 1;
    int setStateResult = 0;
    int sendResult = 0;
    std::vector<BoardSearchEntry> boards;  ///< search result
    std::vector<bool> boardAnswers;        ///< per board: answers alive requests
    int ecatSlaves = 3;
    int ecatServoOn = 0;
    int ecatStops = 0;
    int mnetSlaves = 2;
    int mnetSeton = 2;
    int mnetEmg = 0;

    // Records.
    std::vector<ComSetting> opens;
    int closes = 0;
    int aliveRequests = 0;
    int versionRequests = 0;
    int clears = 0;
    int defPos = 0;
    int defPosResult = 0;  ///< what centring returns (0 accepted, -1 refused)
    int defPosTaken = 0;   ///< centring commands answered with 0 (taken by the link)
    int setStates = 0;
    BodySetting lastBody{};
    int sends = 0;
    /// What GetStateControlMiconEX reports (the last targets of axes 1-7).
    ControllerState controllerState{};
    /// What GetSentTargetsControlMiconEX reports. A test sets the step's targets; with a layout
    /// (below) on an open link, an accepted centring and the direct axis commands write it as
    /// the engine would, and an open forgets it.
    SentTargets sentTargets{};
    int axisSends = 0;
    int internalSends = 0;
    int udpCreates = 0;
    int udpDeletes = 0;
    int searchRequests = 0;
    bool linkOpen = false;
    /// Centring ('c'), telemetry ('t') and direct axis ('a') commands in the order they came, when
    /// asked for (recording allocates, which the allocation test must not see).
    bool recordCommands = false;
    std::string commands;
    /// The direct axis commands, in order, when recording.
    std::vector<AxisData> axisCommands;
    /// The actuator layout the engine reports as accepted (the test move reads it).
    bool hasLayout = false;
    ActuatorSetting layout{};
    /// When > 0, an alive reply shows only with that many reads of the link after the request
    /// (a real board answers a little after the request left, and a pass reads the link after
    /// its state acted); 0: at once.
    int aliveReplyAfterReads = 0;
    /// Called on every centring command (from the run thread); may be empty.
    std::function<void()> onDefPos;
    /// Called on every tick's send (from the run thread); may be empty.
    std::function<void()> onSend;

    int OpenControlMiconEX(const ComSetting* s) override {
        opens.push_back(*s);
        sentTargets = SentTargets{};
        linkOpen = openOk;
        return openOk ? 1 : 0;
    }
    std::string GetOpenErrorControlMiconEX() override {
        return linkOpen ? std::string() : openError;
    }
    int GetSettingControlMiconEX(int out[2]) override {
        out[0] = 250000;
        out[1] = serialPort;
        return linkOpen && serialPort > 0 ? 1 : 0;
    }
    int CloseControlMiconEX() override {
        ++closes;
        linkOpen = false;
        return 1;
    }
    int ReqIsControlMiconEX(int) override {
        ++aliveRequests;
        if (!linkOpen || !linkTakesRequests)
            return 0;
        if (CurrentBoardAnswers()) {
            if (aliveReplyAfterReads > 0)
                readsUntilAck_ = aliveReplyAfterReads;
            else
                reply_.ack = 1;
        }
        return 1;
    }
    int ReqVerControlMiconEX(int) override {
        ++versionRequests;
        if (!linkOpen || !linkTakesRequests)
            return 0;
        if (answerVersion) {
            reply_.versionValid = 1;
            std::memcpy(reply_.version, version, 3);
        }
        return 1;
    }
    void ClearResDataControlMiconEX() override {
        ++clears;
        reply_ = ResponseRecord{};
    }
    int GetResDataControlMiconEX(ResponseRecord* out) override {
        *out = reply_;
        return 1;
    }
    int RecvProcMiconEX() override {
        if (readsUntilAck_ > 0 && --readsUntilAck_ == 0)
            reply_.ack = 1;
        return recvResult;
    }
    int SendControlMiconDefPos(const BoardInfo*, int) override {
        ++defPos;
        if (recordCommands)
            commands += 'c';
        if (onDefPos)
            onDefPos();
        if (defPosResult == 0) {
            ++defPosTaken;
            if (hasLayout && linkOpen && layout.OM >= kActuatorTypeFirst &&
                layout.OM <= kActuatorTypeLast) {
                const ActuatorTypeSlots& list = kCommandedSlots[layout.OM];
                for (int i = 0; i < list.count; ++i)
                    RecordSent(layout.slot[list.slotIndex[i]].INF_AXISNO,
                               layout.slot[list.slotIndex[i]].INF_CENTER);
            }
        }
        return defPosResult;
    }
    int SetStateControlMicon(const BodySetting* b, const ChairSetting*, const BodyBaseSetting*,
                             const ShiftShockSetting*) override {
        ++setStates;
        lastBody = *b;
        return setStateResult;
    }
    int SendControlMicon(const double*, const VehicleStatus*, const BoardInfo*, int,
                         double* slip) override {
        ++sends;
        if (recordCommands)
            commands += 't';
        if (onSend)
            onSend();
        if (slip)
            *slip = 0.5;
        return sendResult;
    }
    int SendPublicControlMiconActuator(const AxisCommand* axes) override {
        ++axisSends;
        for (int k = 0; k < kAxisCommandCount && hasLayout && linkOpen; ++k) {
            // The first slot of the axis gives the stroke the engine clips to.
            for (const ActuatorSlot& slot : layout.slot) {
                if (slot.INF_AXISNO != k + 1)
                    continue;
                if (axes[k].enabled != 0) {
                    RecordSent(k + 1,
                               static_cast<std::int32_t>(std::min<std::uint32_t>(
                                   axes[k].target, static_cast<std::uint32_t>(slot.INF_STROKE))));
                }
                break;
            }
        }
        if (recordCommands) {
            commands += 'a';
            AxisData d{};
            std::memcpy(d.axis, axes, sizeof d.axis);
            axisCommands.push_back(d);
        }
        return sendResult;
    }
    bool GetActuatorLayout(ActuatorSetting* out) override {
        if (!hasLayout)
            return false;
        *out = layout;
        return true;
    }
    int GetStateControlMiconEX(ControllerState* state, SlaveTable*) override {
        if (state != nullptr)
            *state = controllerState;
        return 1;
    }
    int GetSentTargetsControlMiconEX(SentTargets* out) override {
        if (out == nullptr)
            return 0;
        *out = sentTargets;
        return 1;
    }
    /// Sets axis `axis` (1..8) of the sent-target record; other numbers are ignored.
    void RecordSent(int axis, std::int32_t target) {
        if (axis < 1 || axis > kSentTargetAxes)
            return;
        sentTargets.axis[axis - 1] = SentTargetEntry{1, target};
    }
    int SendInternal(int, const InternalOutRecord*) override {
        ++internalSends;
        return 1;
    }
    int CreateUDPClient() override {
        ++udpCreates;
        return 1;
    }
    int DeleteUDPClient() override {
        ++udpDeletes;
        return 1;
    }
    int ReqTCPSetting(int) override {
        ++searchRequests;
        return 1;
    }
    int GetResTCPSettingData(BoardSearchEntry** list, int* count) override {
        *list = boards.empty() ? nullptr : boards.data();
        *count = static_cast<int>(boards.size());
        return 1;
    }
    void DelResTCPSettingData() override {}
    void StopECat() override { ++ecatStops; }
    int GetSlaveCntECat() override { return ecatSlaves; }
    int IsSETONECat() override { return ecatServoOn; }
    int GetSlaveCntMNet() override { return mnetSlaves; }
    int GetSetonSlaveCntMNet() override { return mnetSeton; }
    int IsEMGMNet() override { return mnetEmg; }

  private:
    bool CurrentBoardAnswers() const {
        if (boards.empty() || opens.empty())
            return ackAlive;
        const ComSetting& last = opens.back();
        for (size_t i = 0; i < boards.size(); ++i) {
            if (boards[i].ipv4 == last.TCP_IP && boards[i].tcpPort == last.TCP_PORT) {
                return i < boardAnswers.size() ? boardAnswers[i] : ackAlive;
            }
        }
        return ackAlive;
    }
    ResponseRecord reply_{};
    int readsUntilAck_ = 0;
};

}  // namespace core
