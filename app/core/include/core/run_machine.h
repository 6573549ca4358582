/// @file run_machine.h
/// @brief One run of the run loop: the transport state machines, the game search and the send
/// tick. The run thread calls Begin(), then Pass() until told to stop, then End(); tests call
/// the same functions directly with the injectable clock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include <ormcs/board_records.h>
#include <ormcs/internal_out_record.h>
#include <ormcs/physics_data.h>

#include "core/addon_registry.h"
#include "core/engine_api.h"
#include "core/remote_setting_block.h"
#include "platform/message_registry.h"

namespace core {

/// Presses the Escape key for the running game (the driving-time limit).
class EscapeKeyPresser {
  public:
    virtual ~EscapeKeyPresser() = default;
    /// Key-down, a hold of about 500 ms, key-up.
    virtual void PressEscape() = 0;
};

/// What a run needs from its owner besides the engine and the registry.
struct RunEnvironment {
    platform::TargetHandle owner = 0;                 ///< status messages go here; 0 = none
    const std::atomic<int>* motionEnabled = nullptr;  ///< cleared while motion dialogs are open
    /// The management-password check (slow; the run evaluates it once per found game).
    std::function<bool(std::u16string_view)> passwordCheck;
    EscapeKeyPresser* escape = nullptr;  ///< may be null: no key press
};

/// Serial/TCP, EtherCAT and Motionnet machines over one set of working copies.
class RunMachine {
  public:
    /// Number of timer slots.
    static constexpr int kSlotCount = 38;

    RunMachine(EngineApi& engine, AddonRegistry& registry, RemoteSettingBlock& remote,
               RunEnvironment env);

    /// Thread start: copies the communication settings and the main switches, sets every timer
    /// slot to now and chooses the machine by `TYPE`.
    void Begin();
    /// One pass: the current state, one receive poll, the field-bus lost-link rule and the
    /// internal output. Never waits.
    void Pass();
    /// Thread end: deletes the board-search client (serial/TCP) and closes the link.
    void End();

    /// The state the next pass executes.
    int state() const { return state_; }
    /// The board identity taken from the version reply.
    const BoardInfo& boardInfo() const { return board_; }
    /// The game being served (valid from a successful search).
    const GameMatch& match() const { return match_; }

  private:
    // Timer slots.
    uint64_t Elapsed(int slot) const;
    void Restart(int slot);

    // Status posting.
    void Post(uint32_t msg, uintptr_t w, intptr_t l) const;
    void PostMain(int mainState) const;
    void PostStep(int row, intptr_t state) const;
    void PostVersion(const char v[3]) const;
    bool MotionEnabled() const;

    void SerialTcpState();
    void EtherCatState();
    void MotionnetState();

    // Steps both field-bus paths take, each with its own states and slots.
    struct FieldBusPath;
    void OpenFieldBus(const FieldBusPath& bus);
    void FieldBusConnected(int nextState);
    void SearchOnFieldBus(const FieldBusPath& bus);
    void RunOnFieldBus(const FieldBusPath& bus);
    void IdleOnFieldBus(const FieldBusPath& bus);
    void InternalOutput();

    /// Looks for a running game (processes, then shared memories) and initialises its addon.
    bool GameSearch();
    /// One tick on the path of the match kind; true when it succeeded.
    bool SendTick(bool forceReapply);
    bool SendTickPhysics(bool forceReapply);
    bool SendTickAxis();
    bool AcceptRemote(const RemoteSettingPayload& request) const;
    void ApplyRemote();
    void CheckDrivingTime();
    /// Sends one tick once the game's sampling period has passed on `samplingSlot`; `firstTick`
    /// (or a pending apply) re-sends the settings. Returns false when the send failed and the
    /// failure rule moved the state on.
    bool TickWhenDue(int samplingSlot, bool firstTick, int retryState, int searchState,
                     int homeSlot);
    /// Shared send-failure rule. Returns the next state.
    int OnSendFailure(int retryState, int searchState, int homeSlot);
    void LoseGame();

    EngineApi& engine_;
    AddonRegistry& registry_;
    RemoteSettingBlock& remote_;
    RunEnvironment env_;

    ComSetting com_{};
    ComSetting openRecord_{};
    MainFlags flags_{};
    std::array<uint64_t, kSlotCount> slots_{};
    int state_ = 1;
    int prev_ = 0;
    int prevPassState_ = 0;
    int retry_ = 0;
    bool repeatRequest_ = false;
    int failures_ = 0;
    bool baudAlternate_ = true;
    int lastRecv_ = 0;
    bool motionRunningReported_ = false;
    bool needApply_ = false;
    bool boardChecked_ = false;  ///< the board answered on the open link
    bool servoOn_ = false;       ///< EtherCAT servo-on state seen on the previous pass

    BoardInfo board_{};
    ResponseRecord reply_{};
    std::array<BoardSearchEntry, kBoardSearchListMax> found_{};
    int foundCount_ = 0;
    int nextCandidate_ = 0;

    GameMatch match_;
    bool passwordOk_ = false;
    std::uint32_t drivingLimitFired_ = 0;
    bool drivingLatch_ = false;

    // Per-tick records, kept here so a tick needs no allocation.
    PhysicsData sample_{};
    AxisData axes_{};
    VehicleInfo vehicle_{};
    double slip_ = 0.0;
    RemoteSettingPayload payload_{};
    RemoteSettingPayload request_{};
    BodySetting appliedBody_{};
    ChairSetting appliedChair_{};
    BodyBaseSetting appliedBase_{};
    int appliedIndex_ = -1;
    tagUSER_MOTION_DATA userMotion_{};
    InternalOutRecord internal_{};
    ControllerState controllerState_{};
    SlaveTable slaveTable_{};
};

}  // namespace core
