#include "core/run_machine.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "core/link_capacity.h"
#include "core/link_failure_texts.h"
#include "core/status_messages.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "settings/serial_baud.h"

namespace core {

namespace {

// Timer slots by purpose. A slot is numbered after the state that waits on it, so the state
// table in docs/core.md can name both with one number.
enum Slot : int {
    kSlotSerialOpen = 2,
    kSlotSearchWait = 3,
    kSlotTcpOpen = 6,
    kSlotAliveReply = 7,
    kSlotVersionReply = 11,
    kSlotGameSearch = 13,
    kSlotIdleAlive = 14,
    kSlotHome = 15,
    kSlotSampling = 16,
    kSlotRunAlive = 17,
    kSlotStoppedAlive = 19,
    kSlotEcatOpen = 20,
    kSlotEcatReply = 21,
    kSlotEcatSupervise = 22,
    kSlotEcatSearch = 23,
    kSlotEcatHome = 24,
    kSlotEcatSampling = 25,
    kSlotEcatServoOn = 26,
    kSlotMnetOpen = 28,
    kSlotMnetWindow = 29,
    kSlotMnetSearch = 31,
    kSlotMnetHome = 32,
    kSlotMnetSampling = 33,
    kSlotMnetSettle = 34,
    kSlotInternal = 37,
    kSlotViewLayout = 38,  // any state: the view's layout is compared once a second
};

constexpr int kWriteTimeoutMs = 10;
constexpr int kMaxAliveRequests = 4;
constexpr int kMaxVersionRequests = 5;
constexpr int kFailuresBeforePresenceCheck = 10;

}  // namespace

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

bool RunMachine::ReturnPending() const {
    return linkOpen_ && env_.stop != nullptr && env_.stop->engaged() &&
           stopCentred_ != env_.stop->generation();
}

void RunMachine::HoldForEmergencyStop() {
    if (!linkOpen_) {
        stopCentred_ = 0;  // a new link gets the return again
        return;
    }
    if (!ReturnPending())
        return;
    const std::uint32_t generation = env_.stop->generation();
    // Tried on every pass until the link takes it: a board that is still starting may refuse.
    const bool parking = env_.stop->parking();
    if (!(parking ? SendToRest() : SendToCentre()))
        return;
    stopCentred_ = generation;
    if (!parking)
        PublishView(kViewStopped);  // SendToRest published the parked view
    if (env_.notice) {
        env_.notice(parking ? "park: actuators moving to their park positions, holding until "
                              "resumed"
                            : "emergency stop: actuators returning to their centres, holding "
                              "until resumed");
    }
}

namespace {

/// One axis's command with the return to centre's slow motion.
void SlowMove(AxisCommand& c, std::int32_t target) {
    c.enabled = 1;
    c.speed = 30;
    c.accel = 200;
    c.decel = 200;
    c.target = static_cast<std::uint32_t>(target);
}

bool ReturnCentres(const ActuatorTypeSlots& ret, const ActuatorSetting& layout, int axisNo) {
    for (int i = 0; i < ret.count; ++i) {
        if (layout.slot[ret.slotIndex[i]].INF_AXISNO == axisNo)
            return true;
    }
    return false;
}

/// Adds slow moves to the centre for the axes the step drives that the engine's return to
/// centre leaves where they are (seat F of the 7-axis type): a stop or a park brings every
/// actuator back, not only those the return lists. Axes `moves` already commands stay as they
/// are. True when a move was added.
bool AddCentresTheReturnLeaves(const ActuatorSetting& layout, AxisData& moves) {
    if (layout.OM < kActuatorTypeFirst || layout.OM > kActuatorTypeLast)
        return false;
    const ActuatorTypeSlots& step = kStepSlots[layout.OM];
    const ActuatorTypeSlots& ret = kCommandedSlots[layout.OM];
    bool any = false;
    for (int i = 0; i < step.count; ++i) {
        const ActuatorSlot& s = layout.slot[step.slotIndex[i]];
        if (s.INF_AXISNO < 1 || s.INF_AXISNO > kAxisCommandCount ||
            ReturnCentres(ret, layout, s.INF_AXISNO)) {
            continue;
        }
        AxisCommand& c = moves.axis[s.INF_AXISNO - 1];
        if (c.enabled != 0)
            continue;
        SlowMove(c, s.INF_CENTER);
        any = true;
    }
    return any;
}

}  // namespace

bool RunMachine::SendToCentre() {
    if (engine_.SendControlMiconDefPos(&board_, 0) != 0)
        return false;
    AxisData rest{};
    ActuatorSetting layout{};
    if (engine_.GetActuatorLayout(&layout) && AddCentresTheReturnLeaves(layout, rest))
        engine_.SendPublicControlMiconActuator(rest.axis);
    return true;
}

bool RunMachine::SendToRest() {
    if (engine_.SendControlMiconDefPos(&board_, 0) != 0)
        return false;
    AxisData park{};
    bool any = false;
    for (std::size_t k = 0; k < env_.park.size(); ++k) {
        if (env_.park[k] < 0)
            continue;
        SlowMove(park.axis[k], env_.park[k]);
        any = true;
    }
    ActuatorSetting layout{};
    if (engine_.GetActuatorLayout(&layout) && AddCentresTheReturnLeaves(layout, park))
        any = true;
    if (any)
        engine_.SendPublicControlMiconActuator(park.axis);
    const bool stopped = env_.stop != nullptr && env_.stop->engaged();
    PublishView(kViewParked | (stopped ? kViewStopped : 0u));
    return true;
}

void RunMachine::RestWhileWaiting() {
    // With park positions, the return to centre that the rest begins with would send each
    // parked axis to its centre and straight back every second: once the link holds every rest
    // position, nothing is sent again.
    const bool anyPark =
        std::any_of(env_.park.begin(), env_.park.end(), [](std::int32_t p) { return p >= 0; });
    if (anyPark) {
        SentTargets sent{};
        engine_.GetSentTargetsControlMiconEX(&sent);
        bool held = true;
        for (int k = 0; k < kViewAxes && held; ++k) {
            const ActuatorViewAxis& a = view_.axis[k];
            if ((a.flags & kViewAxisPresent) == 0)
                continue;
            const std::int32_t park = env_.park[static_cast<std::size_t>(k)];
            held = sent.axis[k].known != 0 && sent.axis[k].target == (park >= 0 ? park : a.centre);
        }
        if (held) {
            const bool stopped = env_.stop != nullptr && env_.stop->engaged();
            const std::uint32_t state = kViewParked | (stopped ? kViewStopped : 0u);
            if ((view_.state & ~std::uint32_t{kViewLinkLost}) != state)
                PublishView(state);
            return;
        }
    }
    SendToRest();
}

void RunMachine::PublishView(std::uint32_t state) {
    if (env_.view == nullptr)
        return;
    // What the link really took, on every axis the step drives: also the axis the return to
    // centre leaves alone (seat F of the 7-axis type) and axis 8, which the engine's state
    // block does not record. An axis nothing was sent to since the link opened has no target.
    viewSent_ = SentTargets{};
    engine_.GetSentTargetsControlMiconEX(&viewSent_);
    for (int k = 0; k < kViewAxes; ++k) {
        ActuatorViewAxis& a = view_.axis[k];
        if ((a.flags & kViewAxisPresent) == 0)
            continue;
        if (viewSent_.axis[k].known != 0) {
            a.target = viewSent_.axis[k].target;
            a.flags |= kViewAxisTargetKnown;
        } else {
            a.flags &= ~std::uint32_t{kViewAxisTargetKnown};
        }
    }
    view_.state = state | (linkLostShown_ ? std::uint32_t{kViewLinkLost} : 0u);
    view_.publishedMs = platform::NowMs();
    env_.view->Publish(view_);
    viewPublished_ = true;
}

void RunMachine::ShowLinkLost(const std::string& reason) {
    if (linkLostShown_)
        return;
    linkLostShown_ = true;
    Notice("link to the controller lost: " + reason +
           "; reconnecting, the actuators hold their last targets until then");
    PublishView(view_.state & ~std::uint32_t{kViewFollowing});
}

void RunMachine::ShowLinkBack() {
    if (!linkLostShown_)
        return;
    linkLostShown_ = false;
    Notice(
        "link to the controller back: the rig follows the game again, ramping slowly out of "
        "where it was");
    PublishView(view_.state & ~std::uint32_t{kViewLinkLost});
}

void RunMachine::FollowSavedLayout() {
    if (Elapsed(kSlotViewLayout) < 1000)
        return;
    Restart(kSlotViewLayout);
    ActuatorSetting layout{};
    if (!engine_.GetActuatorLayout(&layout))
        return;
    const ActuatorViewSnapshot saved = ActuatorViewOfLayout(layout, env_.park);
    bool changed = false;
    for (int k = 0; k < kViewAxes; ++k) {
        const ActuatorViewAxis& s = saved.axis[k];
        ActuatorViewAxis& a = view_.axis[k];
        if (s.strokeMin == a.strokeMin && s.strokeMax == a.strokeMax && s.centre == a.centre &&
            s.park == a.park && (s.flags & kViewAxisPresent) == (a.flags & kViewAxisPresent)) {
            continue;
        }
        a.strokeMin = s.strokeMin;
        a.strokeMax = s.strokeMax;
        a.centre = s.centre;
        a.park = s.park;
        a.flags = (a.flags & ~std::uint32_t{kViewAxisPresent}) | (s.flags & kViewAxisPresent);
        changed = true;
    }
    if (changed && viewPublished_)
        PublishView(view_.state & ~std::uint32_t{kViewLinkLost});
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

void RunMachine::TestMove() {
    if (env_.stop == nullptr)
        return;
    if (sweep_.active()) {
        // A stop, a park, a resume, another test move or a lost link ends the move at once;
        // whatever ended it has sent (or will send) the actuators where they belong.
        if (!linkOpen_ || !env_.stop->engaged() || env_.stop->generation() != sweepGeneration_) {
            sweep_.Cancel();
            Notice("test move of axis " + std::to_string(sweep_.axis()) + " ended early");
        } else if (const auto target = sweep_.Next(platform::NowMs())) {
            AxisData move{};
            SlowMove(move.axis[sweep_.axis() - 1], *target);
            engine_.SendPublicControlMiconActuator(move.axis);
            PublishView(kViewStopped);  // the moving axis; the others stay at their rest
            if (!sweep_.active()) {
                Notice("test move of axis " + std::to_string(sweep_.axis()) + " done: holding at " +
                       std::to_string(*target) + " until resumed");
            }
        }
    }
    const std::uint32_t requests = env_.stop->testMoveRequests();
    if (requests != testMovesSeen_) {
        testMovesSeen_ = requests;
        StartTestMove(env_.stop->testMoveAxis());
    }
}

void RunMachine::StartTestMove(int axis) {
    const std::string name = "test move of axis " + std::to_string(axis);
    if (!linkOpen_ || !BoardConnected()) {
        Notice(name + " refused: no controller board is connected");
        return;
    }
    // Only while no telemetry is followed: stopped or parked, or waiting for a game (also while
    // the board is asked whether it is still there on the way).
    const bool engaged = env_.stop->engaged();
    const bool waiting =
        state_ == kRunGameSearch || state_ == kRunEcatGameSearch || state_ == kRunMnetGameSearch ||
        ((state_ == kRunAliveRequest || state_ == kRunAliveReply) && prev_ == kRunGameSearch);
    if (!engaged && !waiting) {
        Notice(name + " refused: only while the rig is stopped, parked or waiting for a game");
        return;
    }
    ActuatorSetting layout{};
    const std::optional<AxisStroke> stroke =
        engine_.GetActuatorLayout(&layout) ? StrokeOfAxis(layout, axis) : std::nullopt;
    if (!stroke) {
        Notice(name + " refused: no actuator of the layout has a stroke on that axis");
        return;
    }
    sweepGeneration_ = env_.stop->BeginTestMove("test move");
    // The hold of this engagement is the move itself: nothing else is sent for it.
    stopCentred_ = sweepGeneration_;
    if (!engaged)
        SendToRest();  // waiting: the rig is (or now goes) at rest before the axis moves
    // The move starts, and ends, where the link last sent the axis: the rest just sent, or
    // wherever the stop's return or an earlier move left it.
    SentTargets sent{};
    engine_.GetSentTargetsControlMiconEX(&sent);
    const SentTargetEntry& last = sent.axis[axis - 1];
    const std::int32_t park = env_.park[static_cast<std::size_t>(axis - 1)];
    const std::int32_t rest = last.known != 0                     ? last.target
                              : env_.stop->parking() && park >= 0 ? park
                                                                  : stroke->centre;
    sweep_.Start(axis, *stroke, rest, platform::NowMs());
    Notice(name + ": from " + std::to_string(rest) + " slowly down to " +
           std::to_string(stroke->low) + ", up to " + std::to_string(stroke->high) + " and back (" +
           std::to_string((sweep_.durationMs() + 999) / 1000) + " s); the emergency stop ends it");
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

void RunMachine::FieldBusLinkRules() {
    // A pass without received data counts as a lost link. A game served over the lost link is
    // let go (its addon finalised, the remote payload cleared): the search after the reconnect
    // initialises the addon afresh.
    if (com_.TYPE == kComTypeEtherCat) {
        if (lastRecv_ == 0 && state_ >= kRunEcatGameSearch) {
            if (session_.addonInitialised())
                session_.Lose();
            ShowLinkLost("no data from the EtherCAT bus");
            state_ = kRunEcatCheck;
        }
        // The driver reports the servo-on state, which stays set while the drives are on: the
        // 10 s settle wait starts when it comes on, else motion would never begin.
        const bool servoOn = engine_.IsSETONECat() != 0;
        if (servoOn && !servoOn_)
            Restart(kSlotEcatServoOn);
        servoOn_ = servoOn;
    } else if (com_.TYPE == kComTypeMotionnet) {
        if (lastRecv_ == 0) {
            const bool emergency = engine_.IsEMGMNet() != 0;
            if ((emergency || state_ >= kRunMnetGameSearch) && session_.addonInitialised())
                session_.Lose();
            if (emergency) {
                if (state_ >= kRunMnetGameSearch)
                    ShowLinkLost("the Motionnet bus reports an emergency stop");
                state_ = kRunMnetEmergency;
            } else if (state_ >= kRunMnetGameSearch) {
                ShowLinkLost("no data from the Motionnet bus");
                state_ = kRunMnetConnect;
            }
        }
    }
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

std::string RunMachine::NoAnswerReason() {
    // A serial search opens the next device on each try: name the one that stayed silent.
    int setting[2] = {0, 0};
    if (openRecord_.TYPE != kComTypeTcp && openRecord_.PORT == 0 &&
        engine_.GetSettingControlMiconEX(setting) == 1) {
        const std::string path = platform::SerialPortPath(setting[1]);
        if (!path.empty())
            return NoBoardAnswerOn(path);
    }
    return NoBoardAnswer(openRecord_);
}

void RunMachine::LinkLost() {
    retry_ = 0;
    int setting[2] = {0, 0};
    const std::string device =
        openRecord_.TYPE != kComTypeTcp && engine_.GetSettingControlMiconEX(setting) == 1
            ? platform::SerialPortPath(setting[1])
            : std::string();
    const std::string reason = LinkBroke(openRecord_, device);
    status_.Step(kStepConnect, kStateFailed, reason);
    if (boardChecked_)
        ShowLinkLost(reason);
    // As when the board stops answering: the game is let go and found afresh after the
    // reconnect.
    if (session_.addonInitialised())
        session_.Lose();
    state_ = kRunPrepare;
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

// ---- serial / TCP ---------------------------------------------------------------------------

void RunMachine::SerialTcpState() {
    const bool tcp = com_.TYPE == kComTypeTcp;
    switch (state_) {
        case kRunPrepare: {
            status_.Main(kMainPreparing);
            engine_.CloseControlMiconEX();
            linkOpen_ = false;
            boardChecked_ = false;
            baudAlternate_ = !baudAlternate_;
            if (tcp) {
                foundCount_ = 0;
                nextCandidate_ = 0;
                if (!com_.TCP_AUTO_SEARCH) {
                    openRecord_ = com_;
                    state_ = kRunTcpOpen;
                } else {
                    state_ = kRunTcpSearch;
                }
            } else {
                status_.Step(kStepPortOpen, kStateStarted);
                Restart(kSlotSerialOpen);
                openRecord_ = com_;
                const settings::SerialBaudAttempts rates = settings::SerialBaudOrder(com_.BOUDRATE);
                openRecord_.BOUDRATE = rates.rate[baudAlternate_ && rates.count > 1 ? 1 : 0];
                state_ = kRunSerialOpen;
            }
            break;
        }
        case kRunSerialOpen:
            if (Elapsed(kSlotSerialOpen) < 2500)
                break;
            Restart(kSlotSerialOpen);
            if (engine_.OpenControlMiconEX(&openRecord_) == 1) {
                linkOpen_ = true;
                status_.Step(kStepPortOpen, kStateOk);
                retry_ = 0;
                prev_ = kRunSerialOpen;
                repeatRequest_ = false;
                state_ = kRunAliveRequest;
            } else {
                status_.Step(kStepPortOpen, kStateFailed,
                             PortOpenFailure(openRecord_, engine_.GetOpenErrorControlMiconEX()));
                state_ = kRunPrepare;
            }
            break;
        case kRunTcpSearch:
            // Consecutive tries count as one search; its age is in the row's reason.
            if (retry_ == 0)
                searchStartedMs_ = platform::NowMs();
            status_.Step(kStepPortOpen, kStateSearching,
                         BoardSearchProgress(com_.UDP_PORT, platform::NowMs() - searchStartedMs_));
            Restart(kSlotSearchWait);
            ++retry_;
            engine_.DelResTCPSettingData();
            if (engine_.CreateUDPClient() == 1 && engine_.ReqTCPSetting(com_.UDP_PORT) == 1) {
                state_ = kRunTcpSearchCollect;
            } else {
                retry_ = 0;
                state_ = kRunPrepare;
            }
            break;
        case kRunTcpSearchCollect: {
            if (Elapsed(kSlotSearchWait) < 1500)
                break;
            BoardSearchEntry* list = nullptr;
            int count = 0;
            foundCount_ = 0;
            if (engine_.GetResTCPSettingData(&list, &count) == 1 && list != nullptr && count > 0) {
                // The library's list is only valid until its next request: keep a copy, and
                // never more entries than the library hands out (kBoardSearchListMax).
                foundCount_ = count > kBoardSearchListMax ? kBoardSearchListMax : count;
                std::memcpy(found_.data(), list, sizeof(BoardSearchEntry) * foundCount_);
            }
            if (foundCount_ > 0) {
                engine_.DeleteUDPClient();
                nextCandidate_ = 0;
                retry_ = 0;
                state_ = kRunTcpNextBoard;
            } else {
                state_ = kRunPrepare;
            }
            break;
        }
        case kRunTcpNextBoard:
            if (nextCandidate_ < foundCount_) {
                openRecord_ = com_;
                openRecord_.TCP_IP = found_[nextCandidate_].ipv4;
                openRecord_.TCP_PORT = found_[nextCandidate_].tcpPort;
                ++nextCandidate_;
                state_ = kRunTcpOpen;
            } else {
                state_ = kRunPrepare;
            }
            break;
        case kRunTcpOpen:
            if (Elapsed(kSlotTcpOpen) < 2000)
                break;
            status_.Step(kStepPortOpen, kStateStarted);
            Restart(kSlotTcpOpen);
            if (engine_.OpenControlMiconEX(&openRecord_) == 1) {
                linkOpen_ = true;
                status_.Step(kStepPortOpen, kStateOk);
                retry_ = 0;
                prev_ = kRunTcpOpen;
                repeatRequest_ = false;
                state_ = kRunAliveRequest;
            } else {
                status_.Step(kStepPortOpen, kStateFailed,
                             PortOpenFailure(openRecord_, engine_.GetOpenErrorControlMiconEX()));
                state_ = kRunTcpNextBoard;
            }
            break;
        case kRunAliveRequest:
            if (prev_ == kRunSerialOpen || prev_ == kRunTcpOpen) {
                status_.Main(kMainConnecting);
                status_.Step(kStepConnect, kStateStarted);
            }
            Restart(kSlotAliveReply);
            ++retry_;
            if (!repeatRequest_)
                engine_.ClearResDataControlMiconEX();
            repeatRequest_ = false;
            if (engine_.ReqIsControlMiconEX(kWriteTimeoutMs) == 1) {
                state_ = kRunAliveReply;
            } else {
                LinkLost();
            }
            break;
        case kRunAliveReply:
            engine_.GetResDataControlMiconEX(&reply_);
            if (reply_.ack || flags_.debug) {
                retry_ = 0;
                if (prev_ == kRunSerialOpen || prev_ == kRunTcpOpen) {
                    boardChecked_ = true;
                    status_.Step(kStepConnect, kStateOk);
                    ShowLinkBack();
                    repeatRequest_ = false;
                    state_ = kRunVersionRequest;
                } else {
                    state_ = prev_;
                }
            } else if (Elapsed(kSlotAliveReply) >= 100) {
                if (retry_ < kMaxAliveRequests) {
                    repeatRequest_ = true;
                    state_ = kRunAliveRequest;
                } else {
                    retry_ = 0;
                    const std::string reason = NoAnswerReason();
                    status_.Step(kStepConnect, kStateFailed, reason);
                    if (boardChecked_)
                        ShowLinkLost(reason);
                    if (prev_ == kRunTcpOpen) {
                        state_ = kRunTcpNextBoard;
                    } else {
                        // The board is gone: a game served over it is let go (also one kept
                        // initialised while motion was off), and found afresh after the reconnect.
                        if (session_.addonInitialised())
                            session_.Lose();
                        state_ = kRunPrepare;
                    }
                }
            }
            break;
        case kRunVersionRequest:
            Restart(kSlotVersionReply);
            ++retry_;
            if (!repeatRequest_)
                engine_.ClearResDataControlMiconEX();
            repeatRequest_ = false;
            if (engine_.ReqVerControlMiconEX(kWriteTimeoutMs) == 1) {
                state_ = kRunVersionReply;
            } else {
                LinkLost();
            }
            break;
        case kRunVersionReply:
            engine_.GetResDataControlMiconEX(&reply_);
            if (reply_.versionValid == 1) {
                board_.valid = 1;
                std::memcpy(board_.version, reply_.version, sizeof board_.version);
                status_.Version(board_.version);
                retry_ = 0;
                state_ = kRunGameSearch;
            } else if (Elapsed(kSlotVersionReply) >= 100) {
                if (retry_ < kMaxVersionRequests) {
                    repeatRequest_ = true;
                    state_ = kRunVersionRequest;
                } else {
                    // Not valid, also when an earlier link of this run had reported one.
                    board_.valid = 0;
                    std::memcpy(board_.version, "000", 3);
                    status_.Version(board_.version);
                    retry_ = 0;
                    state_ = kRunGameSearch;
                }
            }
            break;
        case kRunGameSearch: {
            motionRunningReported_ = false;
            if (!MotionEnabled()) {
                state_ = kRunMotionOff;
                break;
            }
            // The search and the alive check share one wake-up: both timers are read and
            // restarted at the pass's start, and a search that finds nothing is followed by the
            // alive check at once even when that comes a little early (once, after this state
            // was entered with the two timers apart). Separate timers drift apart by the
            // search's own duration and would wake the thread twice a second.
            const uint64_t passStart = platform::NowMs();
            bool searched = false;
            if (passStart - slots_[kSlotGameSearch] >= 1000) {
                slots_[kSlotGameSearch] = passStart;
                RestWhileWaiting();
                if (SearchGame()) {
                    retry_ = 0;
                    prev_ = kRunGameSearch;
                    state_ = kRunSending;
                    break;
                }
                searched = true;
            }
            prev_ = kRunGameSearch;
            if (searched || passStart - slots_[kSlotIdleAlive] >= 1000) {
                slots_[kSlotIdleAlive] = passStart;
                state_ = kRunAliveRequest;
            }
            break;
        }
        case kRunTickRetry:
            prev_ = kRunTickRetry;
            state_ = kRunSending;
            break;
        case kRunSending: {
            if (!MotionEnabled()) {
                prev_ = kRunSending;
                state_ = kRunMotionOff;
                break;
            }
            if (!TickWhenDue(kSlotSampling, prev_ != kRunSending, kRunTickRetry, kRunGameSearch,
                             kSlotHome))
                break;
            prev_ = kRunSending;
            if (Elapsed(kSlotRunAlive) >= 1000) {
                Restart(kSlotRunAlive);
                state_ = kRunAliveRequest;
            }
            break;
        }
        case kRunMotionOff:
            status_.Main(kMainConnecting);
            status_.Step(kStepSearch, kStateBlank);
            prev_ = kRunMotionOff;
            if (Elapsed(kSlotStoppedAlive) >= 1000) {
                Restart(kSlotStoppedAlive);
                state_ = kRunAliveRequest;
            } else if (MotionEnabled()) {
                state_ = kRunGameSearch;
            }
            break;
        default:
            state_ = kRunPrepare;
            break;
    }
}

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

// ---- field buses ---------------------------------------------------------------------------

// The state numbers and timer slots where the two field-bus paths differ. From port open to
// motion their steps are the same; how they get connected differs and stays in each path.
struct RunMachine::FieldBusPath {
    RunState open;    ///< opens the port every 2 s
    RunState opened;  ///< next state once the port is open
    RunState search;  ///< looks for a game every second
    RunState retry;   ///< after a failed tick that did not yet give up
    RunState run;     ///< sends ticks at the game's sampling rate
    RunState idle;    ///< motion switched off
    int openSlot;
    int searchSlot;
    int settleSlot;  ///< motion waits 10 s from this slot's start
    int samplingSlot;
    int homeSlot;
    int (EngineApi::*slaveCount)();
};

void RunMachine::OpenFieldBus(const FieldBusPath& bus) {
    status_.Main(kMainPreparing);
    if (Elapsed(bus.openSlot) < 2000)
        return;
    status_.Step(kStepPortOpen, kStateStarted);
    Restart(bus.openSlot);
    if (engine_.OpenControlMiconEX(&com_) == 1) {
        linkOpen_ = true;
        status_.Step(kStepPortOpen, kStateFieldBusOpen + (engine_.*bus.slaveCount)());
        state_ = bus.opened;
    } else {
        status_.Step(kStepPortOpen, kStateFailed, FieldBusOpenFailure(com_.TYPE));
        Restart(bus.openSlot);
    }
}

void RunMachine::FieldBusConnected(RunState nextState) {
    status_.Step(kStepConnect, kStateOk);
    ShowLinkBack();
    board_.valid = 1;
    std::memcpy(board_.version, "131", 3);
    status_.Version(board_.version);
    state_ = nextState;
}

void RunMachine::SearchOnFieldBus(const FieldBusPath& bus) {
    motionRunningReported_ = false;
    if (!MotionEnabled()) {
        state_ = bus.idle;
        return;
    }
    if (Elapsed(bus.searchSlot) >= 1000) {
        Restart(bus.searchSlot);
        RestWhileWaiting();
        if (SearchGame())
            state_ = bus.run;
    }
}

void RunMachine::RunOnFieldBus(const FieldBusPath& bus) {
    if (!MotionEnabled()) {
        state_ = bus.idle;
        return;
    }
    if (Elapsed(bus.settleSlot) < 10000) {
        engine_.SendControlMiconDefPos(&board_, 0);
        dataWaitUntil_ = 0;  // servo-on again: no tick is taken until the drives settle
        return;
    }
    TickWhenDue(bus.samplingSlot, prevPassState_ != bus.run, bus.retry, bus.search, bus.homeSlot);
}

void RunMachine::IdleOnFieldBus(const FieldBusPath& bus) {
    status_.Main(kMainConnecting);
    status_.Step(kStepSearch, kStateBlank);
    if (MotionEnabled())
        state_ = bus.search;
}

// ---- EtherCAT -------------------------------------------------------------------------------

void RunMachine::EtherCatState() {
    // The settle slot restarts on each servo-on report (see Pass()).
    static constexpr FieldBusPath kEtherCatPath{
        .open = kRunEcatOpen,
        .opened = kRunEcatCheck,
        .search = kRunEcatGameSearch,
        .retry = kRunEcatTickRetry,
        .run = kRunEcatSending,
        .idle = kRunEcatMotionOff,
        .openSlot = kSlotEcatOpen,
        .searchSlot = kSlotEcatSearch,
        .settleSlot = kSlotEcatServoOn,
        .samplingSlot = kSlotEcatSampling,
        .homeSlot = kSlotEcatHome,
        .slaveCount = &EngineApi::GetSlaveCntECat,
    };
    switch (state_) {
        case kRunEcatOpen:
            OpenFieldBus(kEtherCatPath);
            break;
        case kRunEcatCheck:
            if (lastRecv_ != 0) {
                FieldBusConnected(kRunEcatGameSearch);
            } else {
                Restart(kSlotEcatReply);
                state_ = kRunEcatSupervise;
            }
            break;
        case kRunEcatSupervise:
            if (Elapsed(kSlotEcatSupervise) < 2000 || Elapsed(kSlotEcatReply) >= 5000) {
                state_ = kRunEcatOpen;
                break;
            }
            status_.Step(kStepConnect, kStateFailed);
            if (lastRecv_ != 0) {
                Restart(kSlotEcatSupervise);
                state_ = kRunEcatCheck;
            }
            break;
        case kRunEcatGameSearch:
            SearchOnFieldBus(kEtherCatPath);
            break;
        case kRunEcatTickRetry:
            state_ = kRunEcatSending;
            break;
        case kRunEcatSending:
            RunOnFieldBus(kEtherCatPath);
            break;
        case kRunEcatMotionOff:
            IdleOnFieldBus(kEtherCatPath);
            break;
        default:
            state_ = kRunEcatOpen;
            break;
    }
}

// ---- Motionnet ------------------------------------------------------------------------------

void RunMachine::MotionnetState() {
    // The settle slot is only set when the thread starts: motion begins 10 s after the run.
    static constexpr FieldBusPath kMotionnetPath{
        .open = kRunMnetOpen,
        .opened = kRunMnetConnect,
        .search = kRunMnetGameSearch,
        .retry = kRunMnetTickRetry,
        .run = kRunMnetSending,
        .idle = kRunMnetMotionOff,
        .openSlot = kSlotMnetOpen,
        .searchSlot = kSlotMnetSearch,
        .settleSlot = kSlotMnetSettle,
        .samplingSlot = kSlotMnetSampling,
        .homeSlot = kSlotMnetHome,
        .slaveCount = &EngineApi::GetSlaveCntMNet,
    };
    switch (state_) {
        case kRunMnetOpen:
            OpenFieldBus(kMotionnetPath);
            break;
        case kRunMnetConnect:
            Restart(kSlotMnetWindow);
            state_ = kRunMnetConnectWait;
            break;
        case kRunMnetConnectWait: {
            if (Elapsed(kSlotMnetWindow) >= 30000) {
                state_ = kRunMnetOpen;
                break;
            }
            const int slaves = engine_.GetSlaveCntMNet();
            if (com_.MNET_CHECK_SLAVE && slaves != com_.MNET_SLAVE_CNT) {
                status_.Step(kStepConnect, kStateSlaveMismatch);
            } else if (lastRecv_ != 0 && engine_.GetSetonSlaveCntMNet() >= slaves) {
                FieldBusConnected(kRunMnetGameSearch);
            } else {
                status_.Step(kStepConnect, kStateStarted);
            }
            break;
        }
        case kRunMnetGameSearch:
            SearchOnFieldBus(kMotionnetPath);
            break;
        case kRunMnetTickRetry:
            state_ = kRunMnetSending;
            break;
        case kRunMnetSending:
            RunOnFieldBus(kMotionnetPath);
            break;
        case kRunMnetMotionOff:
            IdleOnFieldBus(kMotionnetPath);
            break;
        case kRunMnetEmergency:
            if (engine_.IsEMGMNet()) {
                status_.Step(kStepConnect, kStateFailed);
            } else {
                state_ = kRunMnetConnect;
            }
            break;
        default:
            state_ = kRunMnetOpen;
            break;
    }
}

}  // namespace core
