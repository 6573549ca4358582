/*
 * Decides which holder may send actuator commands to the rig and reports the commands it turns
 * away. Take hands the rig from the run (kNone) to a holder, and Give hands it back. Shutdown can
 * take over from any holder, and once it holds the rig it never gives it back. Send runs a command
 * only for the current holder, and only while the emergency stop is released. Holder changes and
 * sends are serialised by one mutex, and the listener and refusal callbacks run after it is
 * unlocked.
 */
#include "core/drive_hold.h"

namespace core {

std::string DriveHolderName(DriveHolder holder) {
    switch (holder) {
        case DriveHolder::kNone:
            return "the run";
        case DriveHolder::kSettingDialog:
            return "a setting dialog";
        case DriveHolder::kFirmwareUpdater:
            return "the firmware updater";
        case DriveHolder::kShutdown:
            return "shutdown";
    }
    // An enum value outside the listed cases yields an empty name.
    return {};
}

DriveHold::DriveHold(const EmergencyStop& stop, EmergencyStop* renew)
    : stop_(stop), renew_(renew) {}

bool DriveHold::Take(DriveHolder who) {
    if (who == DriveHolder::kNone)
        return false;
    {
        std::lock_guard lock(send_);
        const DriveHolder now = holder();
        if (now == DriveHolder::kShutdown)
            return who == DriveHolder::kShutdown;
        // A second holder cannot push out the current one; only shutdown replaces a holder other
        // than the run.
        if (now != DriveHolder::kNone && who != DriveHolder::kShutdown)
            return false;
        holder_.store(static_cast<int>(who));
        // The run loses its permission to drive for as long as the hold lasts.
        runMayDrive_.store(0);
        // Counting takes makes each new hold a new refusal occasion in Send, even when the stop
        // generation is unchanged.
        ++takes_;
    }
    // Called after the lock is released, so a listener may call back into this object without
    // deadlocking.
    if (listener_)
        listener_(who);
    return true;
}

bool DriveHold::Give(DriveHolder who) {
    {
        std::lock_guard lock(send_);
        // Only the current holder can give the rig back, and shutdown never does.
        if (who == DriveHolder::kNone || who == DriveHolder::kShutdown || holder() != who)
            return false;
        holder_.store(static_cast<int>(DriveHolder::kNone));
        runMayDrive_.store(1);
    }
    if (listener_)
        listener_(DriveHolder::kNone);
    return true;
}

bool DriveHold::Send(DriveHolder who, const std::function<void()>& send) {
    std::string why;
    {
        std::lock_guard lock(send_);
        const DriveHolder now = holder();
        const std::uint32_t generation = stop_.generation();
        if (now == who && who != DriveHolder::kNone && who != DriveHolder::kShutdown &&
            !stop_.engaged()) {
            send();
            // A stop engaged while the command went out: the run may have sent its return
            // before it, so the return goes once more.
            if (stop_.engaged() && renew_ != nullptr)
                renew_->RenewReturn();
            return true;
        }
        // One notice per stop (or hold) the commands meet, not one per refused command.
        const std::uint64_t occasion = (static_cast<std::uint64_t>(takes_) << 32) | generation;
        // For example, takes_ 3 and generation 5 give 3<<32|5 = 12884901893; every refused command
        // with that value after the first returns false without a notice.
        if (occasion == refusalTold_)
            return false;
        refusalTold_ = occasion;
        why = stop_.engaged()
                  ? "actuator command of " + DriveHolderName(who) +
                        " refused: the emergency stop is engaged (nothing moves until it is "
                        "released)"
                  : "actuator command of " + DriveHolderName(who) +
                        " refused: " + DriveHolderName(now) + " has the rig";
    }
    // The refusal text is built under the lock but delivered outside it.
    if (refused_)
        refused_(why);
    return false;
}

}  // namespace core
