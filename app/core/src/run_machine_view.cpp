// The live actuator view the run publishes: targets from the link's record, a lost link and
// its return, and the saved layout.
#include "core/run_machine.h"

#include <string>

#include "platform/clock.h"
#include "run_machine_timing.h"

namespace core {

using namespace run_timing;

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

}  // namespace core
