/// @file run_machine.h
/// @brief One run of the run loop: the transport state machines (serial/TCP, EtherCAT,
/// Motionnet), which decide when the game session searches, ticks and loses its game. The run
/// thread calls Begin(), then Pass() until told to stop, then End(); tests call the same
/// functions directly with the injectable clock.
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
#include "core/axis_sweep.h"
#include "core/engine_api.h"
#include "core/game_session.h"
#include "core/remote_setting_block.h"
#include "core/run_end_summary.h"
#include "core/run_environment.h"
#include "core/run_states.h"

namespace core {

/// Serial/TCP, EtherCAT and Motionnet machines over one set of working copies.
class RunMachine {
  public:
    /// Number of timer slots.
    static constexpr int kSlotCount = 39;

    RunMachine(EngineApi& engine, AddonRegistry& registry, RemoteSettingBlock& remote,
               RunEnvironment env);

    /// Thread start: copies the communication settings and the main switches, sets every timer
    /// slot to now and chooses the machine by `TYPE`.
    void Begin();
    /// One pass: the current state, one receive poll, the field-bus lost-link rule and the
    /// internal output. Never waits.
    void Pass();
    /// When the next pass is needed, on the NowMs() scale: the earliest timer slot the current
    /// state waits on, now for a state that acts at once, now + 1 ms for states that poll for a
    /// reply every pass (replies, search answers, field buses). A pass taken at this time makes
    /// every timed decision at the moment a pass every millisecond would, or earlier. Changes
    /// of the motion switch are not timed: whoever changes it wakes the loop.
    uint64_t NextPassDueMs() const;
    /// While a tick waits for its sample: the descriptor the game's data arrives on, so the run
    /// thread's sleep also ends when it becomes readable; -1 otherwise (also while the machine
    /// is away for an alive check).
    int DataWaitDescriptor() const;

    /// Longest wait of one tick for its sample when the run thread waits on the addon's
    /// descriptor: as long as an addon that waits in its data call (UDP) waits for a datagram.
    static constexpr int kDataWaitMs = 100;
    /// Thread end: centres the actuators when the board or bus is connected, finalises the
    /// game's addon when it is initialised, deletes the board-search client (serial/TCP) and
    /// closes the link. Returns what of that was done (the block is not the run's to remove).
    RunEndSummary End();

    /// The state the next pass executes.
    RunState state() const { return state_; }
    /// The board identity taken from the version reply.
    const BoardInfo& boardInfo() const { return board_; }
    /// The game being served (valid from a successful search).
    const GameMatch& match() const { return session_.match(); }
    /// The game side of the run.
    const GameSession& session() const { return session_; }

  private:
    // Timer slots.
    uint64_t Elapsed(int slot) const;
    void Restart(int slot);
    // When `slot` has run for `periodMs` (at least 1 ms, so no wait is ever zero).
    uint64_t DueAt(int slot, int64_t periodMs) const;
    bool MotionEnabled() const;
    /// While the emergency stop is engaged: the return to centre, once per engagement and
    /// link, as soon as a link is open (also while connecting or searching a port).
    void HoldForEmergencyStop();
    /// The stop is engaged on an open link that has not taken its return yet.
    bool ReturnPending() const;
    /// Every actuator the step drives to its centre with the slow motion: the engine's return
    /// to centre, then the axes it leaves alone. True when the link took the return to centre.
    bool SendToCentre();
    /// The rig at rest: every actuator to its centre, then the axes with a park position to
    /// that position, all with the slow motion. True when the link took the return to centre.
    bool SendToRest();
    /// The rest while waiting for a game, every second: SendToRest(), unless the link already
    /// holds every park position.
    void RestWhileWaiting();
    /// Publishes the view with `state`: every axis's target is the last position the engine's
    /// link took for it (after a tick the step's, after a stop or park the return's). Never
    /// allocates or waits.
    void PublishView(std::uint32_t state);
    /// A link that had answered is lost: the view and a notice say so, once, with @p reason.
    void ShowLinkLost(const std::string& reason);
    /// The board (or bus) answers again after a loss: the view and a notice say so.
    void ShowLinkBack();
    /// Once a second: the view's fixed part (strokes, centres, presence) follows the layout the
    /// engine holds now, so a dialog's saved change shows at once, not after a restart.
    void FollowSavedLayout();
    /// True when the board (or the bus) answered on the open link.
    bool BoardConnected() const;
    /// A test move: starts one the user asked for (or refuses it), sends the running one's
    /// next target, and ends it at once when the stop changes or the link is lost.
    void TestMove();
    void StartTestMove(int axis);
    void Notice(const std::string& text) const;

    void SerialTcpState();
    void EtherCatState();
    void MotionnetState();

    // Steps both field-bus paths take, each with its own states and slots.
    struct FieldBusPath;
    void OpenFieldBus(const FieldBusPath& bus);
    void FieldBusConnected(RunState nextState);
    void SearchOnFieldBus(const FieldBusPath& bus);
    void RunOnFieldBus(const FieldBusPath& bus);
    void IdleOnFieldBus(const FieldBusPath& bus);
    /// The field-bus lost-link rules, applied after every pass's receive poll.
    void FieldBusLinkRules();
    void InternalOutput();

    /// Looks for a game; true when one is ready (resets the failure count).
    bool SearchGame();
    /// The connect row's reason when the board stayed silent.
    std::string NoAnswerReason();
    /// The open link did not take a request (the board closed the connection, the write
    /// failed, or the board took no data within the write time-out): the connect row fails
    /// with the reason, a game served over the link is let go, and the run reconnects.
    void LinkLost();
    /// Sends one tick once the game's sampling period has passed on `samplingSlot`; `firstTick`
    /// (or a search since the last tick) re-sends the settings. Returns false when the send
    /// failed and the failure rule moved the state on.
    bool TickWhenDue(int samplingSlot, bool firstTick, RunState retryState, RunState searchState,
                     int homeSlot);
    /// Reports, once per run, a serial line that cannot carry one tick within the sampling.
    void CheckLineCapacity();
    /// Shared send-failure rule. Returns the next state.
    RunState OnSendFailure(RunState retryState, RunState searchState, int homeSlot);

    EngineApi& engine_;
    RunEnvironment env_;
    StatusPoster status_;
    InternalOutRecord internal_{};
    GameSession session_;
    AddonRegistry& registry_;

    ComSetting com_{};
    ComSetting openRecord_{};
    std::string openedDevice_;  ///< the serial device the open link uses (for its reasons)
    MainFlags flags_{};
    std::array<uint64_t, kSlotCount> slots_{};
    RunState state_ = kRunPrepare;
    RunState prev_ = kRunNone;
    RunState prevPassState_ = kRunNone;
    int retry_ = 0;
    std::uint64_t searchStartedMs_ = 0;  ///< first try of the current network search
    bool repeatRequest_ = false;
    int failures_ = 0;
    /// A tick that waits for its sample: until when (0 = no tick waiting), in which state, and
    /// whether it re-applies the settings when the sample comes.
    uint64_t dataWaitUntil_ = 0;
    RunState dataWaitState_ = kRunNone;
    bool dataWaitFirstTick_ = false;
    bool baudAlternate_ = true;
    int lastRecv_ = 0;
    bool motionRunningReported_ = false;
    bool linkOpen_ = false;      ///< a port, connection or bus is open
    bool boardChecked_ = false;  ///< the board answered on the open link
    bool servoOn_ = false;       ///< EtherCAT servo-on state seen on the previous pass
    /// The stop engagement whose return to centre the open link has taken (0 = none).
    std::uint32_t stopCentred_ = 0;
    bool slowLinkReported_ = false;      ///< the line-too-slow notice went out in this run
    AxisSweep sweep_;                    ///< the test move under way, if any
    std::uint32_t sweepGeneration_ = 0;  ///< the stop engagement the test move belongs to
    std::uint32_t testMovesSeen_ = 0;    ///< test-move requests already taken or refused

    BoardInfo board_{};
    ResponseRecord reply_{};
    std::array<BoardSearchEntry, kBoardSearchListMax> found_{};
    int foundCount_ = 0;
    int nextCandidate_ = 0;

    ControllerState controllerState_{};
    SlaveTable slaveTable_{};
    ActuatorViewSnapshot view_{};  ///< the view being published (fixed part from the layout)
    SentTargets viewSent_{};       ///< the engine's last sent targets, read for the view
    bool viewPublished_ = false;   ///< the view was published in this run
    bool linkLostShown_ = false;   ///< a lost link is shown and noticed, not yet back
};

}  // namespace core
