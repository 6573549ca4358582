// The rig at rest: the emergency stop's return to centre, the park positions, the rest while
// waiting for a game, and the test move of one axis.
#include "core/run_machine.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "run_machine_timing.h"

namespace core {

using namespace run_timing;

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

}  // namespace core
