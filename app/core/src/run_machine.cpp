// One run of the run loop: timers, the pass, the start and end of a run, the tick shared by
// every transport, and the internal output. The transports, the rest and the view have files
// of their own (run_machine_*.cpp).
#include "core/run_machine.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/link_capacity.h"
#include "core/status_messages.h"
#include "platform/clock.h"
#include "run_machine_timing.h"

namespace core {

using namespace run_timing;

RunMachine::RunMachine(EngineApi& engine, AddonRegistry& registry, RemoteSettingBlock& remote,
                       RunEnvironment env)
    : engine_(engine),
      env_(std::move(env)),
      status_(env_.owner, env_.reasons, env_.lostMessages, env_.statusLog),
      session_(engine, registry, remote, env_, status_, internal_),
      registry_(registry),
      view_(env_.viewLayout) {}

uint64_t RunMachine::Elapsed(int slot) const {
    return platform::NowMs() - slots_[slot];
}
void RunMachine::Restart(int slot) {
    slots_[slot] = platform::NowMs();
}
uint64_t RunMachine::DueAt(int slot, int64_t periodMs) const {
    return slots_[slot] + static_cast<uint64_t>(periodMs < 1 ? 1 : periodMs);
}

uint64_t RunMachine::NextPassDueMs() const {
    const uint64_t now = platform::NowMs();
    // A return to centre the link refused (a board still starting, a full link) is tried
    // again in a millisecond, whatever the state waits for: the stop must not wait for the
    // next timed step, which may be a second away.
    if (ReturnPending())
        return now + 1;
    // Field buses count a pass without received data as a lost link: their passes stay one
    // millisecond apart, as the rule was made for.
    if (IsEtherCatState(state_) || IsMotionnetState(state_))
        return now + 1;
    // A state entered in this pass acts in the next one: no reason to wait for it.
    if (state_ != prevPassState_)
        return now;
    uint64_t due = 0;
    switch (state_) {
        case kRunSerialOpen:
            due = DueAt(kSlotSerialOpen, 2500);
            break;
        case kRunTcpOpen:
            due = DueAt(kSlotTcpOpen, 2000);
            break;
        case kRunGameSearch:
            due = std::min(DueAt(kSlotGameSearch, 1000), DueAt(kSlotIdleAlive, 1000));
            break;
        case kRunSending: {
            // A tick waiting for its sample gives up at the end of its wait; a datagram ends
            // the sleep earlier (DataWaitDescriptor()).
            const uint64_t tick =
                dataWaitUntil_ != 0 ? dataWaitUntil_ : DueAt(kSlotSampling, session_.samplingMs());
            due = std::min(tick, DueAt(kSlotRunAlive, 1000));
            break;
        }
        case kRunMotionOff:
            due = DueAt(kSlotStoppedAlive, 1000);
            break;
        case kRunAliveReply: {
            // The link is read at the end of each pass, after the state acted: a reply that
            // came in with that read is taken by a pass at once, not a millisecond later.
            ResponseRecord waiting{};
            engine_.GetResDataControlMiconEX(&waiting);
            return waiting.ack != 0 ? now : now + 1;
        }
        default:
            // Waiting for a board's reply or search answers: look every millisecond.
            return now + 1;
    }
    if (com_.INTERNALOUT_USE)
        due = std::min(due, DueAt(kSlotInternal, com_.INTERNALOUT_INTERVAL));
    if (sweep_.active())
        due = std::min(due, sweep_.nextDueMs());
    return due < now ? now : due;
}

int RunMachine::DataWaitDescriptor() const {
    if (dataWaitUntil_ == 0 || state_ != dataWaitState_)
        return -1;
    return session_.dataWaitDescriptor();
}

bool RunMachine::MotionEnabled() const {
    if (env_.stop != nullptr && env_.stop->engaged())
        return false;
    return env_.motionEnabled == nullptr || env_.motionEnabled->load(std::memory_order_relaxed);
}

bool RunMachine::BoardConnected() const {
    // Motionnet's open and start-up states and its emergency stop are not connected.
    if (com_.TYPE == kComTypeEtherCat)
        return state_ >= kRunEcatGameSearch;
    if (com_.TYPE == kComTypeMotionnet)
        return state_ >= kRunMnetGameSearch && state_ != kRunMnetEmergency;
    return boardChecked_;
}

void RunMachine::Notice(const std::string& text) const {
    if (env_.notice)
        env_.notice(text);
}

void RunMachine::Begin() {
    com_ = registry_.GetRunComSetting();
    flags_ = registry_.GetMainFlags();
    const uint64_t now = platform::NowMs();
    slots_.fill(now);
    switch (com_.TYPE) {
        case kComTypeEtherCat:
            state_ = kRunEcatOpen;
            break;
        case kComTypeMotionnet:
            state_ = kRunMnetOpen;
            break;
        default:
            state_ = kRunPrepare;
            break;
    }
    prev_ = kRunNone;
    prevPassState_ = kRunNone;
    retry_ = 0;
    failures_ = 0;
    // State 1 toggles before its first attempt, which then uses the configured rate.
    baudAlternate_ = true;
    board_ = BoardInfo{};
    foundCount_ = 0;
    nextCandidate_ = 0;
    motionRunningReported_ = false;
    slowLinkReported_ = false;
    viewPublished_ = false;
    linkLostShown_ = false;
    // Only requests made while this run goes count.
    sweep_.Cancel();
    testMovesSeen_ = env_.stop != nullptr ? env_.stop->testMoveRequests() : 0;
    session_.Begin(flags_);
}

void RunMachine::Pass() {
    // First in every pass, whatever the state: the stop must not wait for a tick or a search.
    HoldForEmergencyStop();
    TestMove();
    const RunState executed = state_;
    if (IsEtherCatState(state_)) {
        EtherCatState();
    } else if (IsMotionnetState(state_)) {
        MotionnetState();
    } else {
        SerialTcpState();
    }
    lastRecv_ = engine_.RecvProcMiconEX();
    FieldBusLinkRules();
    InternalOutput();
    FollowSavedLayout();
    prevPassState_ = executed;
    // Again at the end: a link opened in this pass takes the return now, not a pass later
    // (which may be a second away while the run waits for its next timed step).
    HoldForEmergencyStop();
}

RunEndSummary RunMachine::End() {
    RunEndSummary summary;
    summary.ran = true;
    summary.linkOpen = linkOpen_;
    const bool ecat = com_.TYPE == kComTypeEtherCat;
    const bool mnet = com_.TYPE == kComTypeMotionnet;
    const bool fieldBus = ecat || mnet;
    // Leave the platform at rest: actuators to their centres before the link closes, when the
    // board answered or the bus reached its wait-for-game state.
    sweep_.Cancel();
    summary.boardAnswered = BoardConnected();
    if (summary.boardAnswered) {
        const bool accepted = SendToRest();
        summary.centred = accepted;
        summary.centringFailed = !accepted;
        // The exit line names the axes left at a park position rather than centred.
        SentTargets sent{};
        if (accepted && engine_.GetSentTargetsControlMiconEX(&sent) == 1) {
            for (std::size_t k = 0; k < env_.park.size() && k < std::size(sent.axis); ++k) {
                if (env_.park[k] >= 0 && sent.axis[k].known != 0 &&
                    sent.axis[k].target == env_.park[k])
                    summary.parkedAxes |= 1u << k;
            }
        }
    }
    // The addon gives back its socket or mapping: the game may quit while the run is stopped,
    // and the next run must not read a source that belonged to the old game.
    summary.addonFinalised = session_.addonInitialised();
    session_.Finalize();
    // Only this thread enters the field-bus driver, so the bus is stopped here as well.
    if (ecat)
        engine_.StopECat();
    if (!fieldBus)
        engine_.DeleteUDPClient();
    engine_.CloseControlMiconEX();
    linkOpen_ = false;
    // Saves a client asked for are finished, and failures reported, before the run is over.
    session_.FinishSaves();
    return summary;
}

void RunMachine::InternalOutput() {
    if (!com_.INTERNALOUT_USE)
        return;
    if (Elapsed(kSlotInternal) <
        static_cast<uint64_t>(com_.INTERNALOUT_INTERVAL < 0 ? 0 : com_.INTERNALOUT_INTERVAL)) {
        return;
    }
    controllerState_ = ControllerState{};
    slaveTable_ = SlaveTable{};
    engine_.GetStateControlMiconEX(&controllerState_, &slaveTable_);
    internal_.state = controllerState_;
    internal_.slaves = slaveTable_;
    for (auto& a : internal_.state.axis)
        a.present = 1;
    for (auto& s : internal_.slaves.slave)
        s.present = 1;
    engine_.SendInternal(com_.INTERNALOUT_PORT, &internal_);
    Restart(kSlotInternal);
}

// ---- the tick, shared by every transport ------------------------------------------------

bool RunMachine::TickWhenDue(int samplingSlot, bool firstTick, RunState retryState,
                             RunState searchState, int homeSlot) {
    // The tick keeps its slot on the sampling grid. An addon that names the descriptor its
    // data arrives on does not wait inside its data call: the tick then waits for its sample
    // here, up to kDataWaitMs, while the run thread sleeps on that descriptor with its other
    // deadlines, and is sent in the pass that finds the sample.
    if (dataWaitUntil_ == 0) {
        if (Elapsed(samplingSlot) < static_cast<uint64_t>(session_.samplingMs()))
            return true;
        Restart(samplingSlot);
        dataWaitFirstTick_ = firstTick;
        if (session_.dataWaitDescriptor() >= 0) {
            dataWaitUntil_ = platform::NowMs() + kDataWaitMs;
            dataWaitState_ = state_;
        }
    }
    const bool mayWait = dataWaitUntil_ != 0 && platform::NowMs() < dataWaitUntil_;
    const GameSession::TickResult result =
        session_.Tick(board_, firstTick || dataWaitFirstTick_, mayWait);
    if (result == GameSession::TickResult::kWaitingForData)
        return true;
    dataWaitUntil_ = 0;
    if (result == GameSession::TickResult::kFailed) {
        state_ = OnSendFailure(retryState, searchState, homeSlot);
        return false;
    }
    failures_ = 0;
    PublishView(kViewFollowing);
    if (firstTick && !slowLinkReported_)
        CheckLineCapacity();
    if (!motionRunningReported_) {
        motionRunningReported_ = true;
        status_.Main(kMainGameRunning);
    }
    return true;
}

void RunMachine::CheckLineCapacity() {
    // Serial only: TCP and the field buses have no line rate of their own.
    if (com_.TYPE == kComTypeTcp || com_.TYPE == kComTypeEtherCat || com_.TYPE == kComTypeMotionnet)
        return;
    const int tickBytes = env_.framesPerTick * FrameBytes(board_.version[0]);
    const std::string text = SlowLinkNotice(tickBytes, openRecord_.BOUDRATE, session_.samplingMs());
    if (text.empty())
        return;
    slowLinkReported_ = true;
    if (env_.notice)
        env_.notice(text);
}

RunState RunMachine::OnSendFailure(RunState retryState, RunState searchState, int homeSlot) {
    ++failures_;
    prev_ = state_;
    if (failures_ < kFailuresBeforePresenceCheck)
        return retryState;
    if (!session_.StillPresent()) {
        session_.Lose();
        failures_ = 0;
        return searchState;
    }
    // The game still runs but delivers nothing: send the actuators home now and then.
    if (Elapsed(homeSlot) >= 5000) {
        Restart(homeSlot);
        if (engine_.SendControlMiconDefPos(&board_, 0) == 0)
            PublishView(0);
    }
    failures_ = 0;
    return retryState;
}

bool RunMachine::SearchGame() {
    dataWaitUntil_ = 0;  // a tick left waiting when the game was left is not taken up again
    if (!session_.Search())
        return false;
    failures_ = 0;
    return true;
}

}  // namespace core
