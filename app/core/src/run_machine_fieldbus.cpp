// The EtherCAT and Motionnet machines and their lost-link rules.
#include "core/run_machine.h"

#include <cstring>
#include <string>

#include "core/link_failure_texts.h"
#include "core/status_messages.h"
#include "platform/clock.h"
#include "run_machine_timing.h"

namespace core {

using namespace run_timing;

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
        status_.Step(kStepPortOpen, kStateFailed, FieldBusOpenFailure(com_));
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
