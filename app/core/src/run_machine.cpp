#include "core/run_machine.h"

#include <cstring>

#include "core/motion_limits.h"
#include "core/status_messages.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/text.h"

namespace core {

namespace {

// Timer slots by purpose (numbers as the status documentation uses them).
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
};

constexpr int kAutoBaud = 250000;
constexpr int kFastBaud = 1000000;
constexpr int kWriteTimeoutMs = 10;
constexpr int kMaxAliveRequests = 4;
constexpr int kMaxVersionRequests = 5;
constexpr int kFailuresBeforePresenceCheck = 10;

// Compares the sample's name with the stored one over the characters that are stored (63): a
// name that fills all 64 characters without a terminator is kept cut to 63, and must then still
// count as the same vehicle, or every tick would re-apply the settings and start a new session.
bool SameName(const char16_t (&a)[kVehicleNameChars], const char16_t (&b)[kVehicleInfoNameChars]) {
    static_assert(kVehicleNameChars == kVehicleInfoNameChars);
    for (int i = 0; i < kVehicleNameChars - 1; ++i) {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}

}  // namespace

RunMachine::RunMachine(EngineApi& engine, AddonRegistry& registry, RemoteSettingBlock& remote,
                       RunEnvironment env)
    : engine_(engine), registry_(registry), remote_(remote), env_(std::move(env)) {}

uint64_t RunMachine::Elapsed(int slot) const {
    return platform::NowMs() - slots_[slot];
}
void RunMachine::Restart(int slot) {
    slots_[slot] = platform::NowMs();
}

void RunMachine::Post(uint32_t msg, uintptr_t w, intptr_t l) const {
    if (env_.owner != 0)
        platform::PostMessage(env_.owner, msg, w, l);
}
void RunMachine::PostMain(int mainState) const {
    Post(WM_RIG_MAIN_STATE, static_cast<uintptr_t>(mainState), 0);
}
void RunMachine::PostStep(int row, intptr_t state) const {
    Post(WM_RIG_STEP_STATE, static_cast<uintptr_t>(row), state);
}
void RunMachine::PostVersion(const char v[3]) const {
    PostStep(kStepVersion, VersionState(v[0], v[1], v[2]));
}
bool RunMachine::MotionEnabled() const {
    return env_.motionEnabled == nullptr || env_.motionEnabled->load(std::memory_order_relaxed);
}

void RunMachine::Begin() {
    com_ = registry_.GetComSetting();
    flags_ = registry_.GetMainFlags();
    const uint64_t now = platform::NowMs();
    slots_.fill(now);
    switch (com_.TYPE) {
        case kComTypeEtherCat:
            state_ = 20;
            break;
        case kComTypeMotionnet:
            state_ = 28;
            break;
        default:
            state_ = 1;
            break;
    }
    prev_ = 0;
    prevPassState_ = 0;
    retry_ = 0;
    failures_ = 0;
    // State 1 toggles before its first attempt, which then uses the configured rate.
    baudAlternate_ = true;
    board_ = BoardInfo{};
    foundCount_ = 0;
    nextCandidate_ = 0;
    motionRunningReported_ = false;
    drivingLatch_ = false;
    drivingLimitFired_ = 0;
}

void RunMachine::Pass() {
    const int executed = state_;
    if (state_ >= 20 && state_ <= 27) {
        EtherCatState();
    } else if (state_ >= 28 && state_ <= 36) {
        MotionnetState();
    } else {
        SerialTcpState();
    }
    lastRecv_ = engine_.RecvProcMiconEX();
    // Lost-link rules of the field buses: a pass without received data counts as a lost link.
    if (com_.TYPE == kComTypeEtherCat) {
        if (lastRecv_ == 0 && state_ >= 23)
            state_ = 21;
        // The driver reports the servo-on state, which stays set while the drives are on: the
        // 10 s settle wait starts when it comes on, else motion would never begin.
        const bool servoOn = engine_.IsSETONECat() != 0;
        if (servoOn && !servoOn_)
            Restart(kSlotEcatServoOn);
        servoOn_ = servoOn;
    } else if (com_.TYPE == kComTypeMotionnet) {
        if (lastRecv_ == 0) {
            if (engine_.IsEMGMNet()) {
                state_ = 36;
            } else if (state_ >= 31) {
                state_ = 29;
            }
        }
    }
    InternalOutput();
    prevPassState_ = executed;
}

void RunMachine::End() {
    const bool ecat = com_.TYPE == kComTypeEtherCat;
    const bool mnet = com_.TYPE == kComTypeMotionnet;
    const bool fieldBus = ecat || mnet;
    // Leave the platform at rest: actuators to their centres before the link closes, when the
    // bus reached its wait-for-game state (Motionnet's open and start-up states 28-30 and its
    // emergency stop are not connected).
    const bool connected =
        ecat ? state_ >= 23 : (mnet ? (state_ >= 31 && state_ != 36) : boardChecked_);
    if (connected)
        engine_.SendControlMiconDefPos(&board_, 0);
    if (!fieldBus)
        engine_.DeleteUDPClient();
    engine_.CloseControlMiconEX();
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
        case 1: {
            PostMain(kMainPreparing);
            engine_.CloseControlMiconEX();
            boardChecked_ = false;
            baudAlternate_ = !baudAlternate_;
            if (tcp) {
                foundCount_ = 0;
                nextCandidate_ = 0;
                if (!com_.TCP_AUTO_SEARCH) {
                    openRecord_ = com_;
                    state_ = 6;
                } else {
                    state_ = 3;
                }
            } else {
                PostStep(kStepPortOpen, kStateStarted);
                Restart(kSlotSerialOpen);
                openRecord_ = com_;
                openRecord_.BOUDRATE =
                    baudAlternate_ ? kFastBaud : (com_.BOUDRATE != 0 ? com_.BOUDRATE : kAutoBaud);
                state_ = 2;
            }
            break;
        }
        case 2:
            if (Elapsed(kSlotSerialOpen) < 2500)
                break;
            Restart(kSlotSerialOpen);
            if (engine_.OpenControlMiconEX(&openRecord_) == 1) {
                PostStep(kStepPortOpen, kStateOk);
                retry_ = 0;
                prev_ = 2;
                repeatRequest_ = false;
                state_ = 7;
            } else {
                PostStep(kStepPortOpen, kStateFailed);
                state_ = 1;
            }
            break;
        case 3:
            PostStep(kStepPortOpen, kStateSearching);
            Restart(kSlotSearchWait);
            ++retry_;
            engine_.DelResTCPSettingData();
            if (engine_.CreateUDPClient() == 1 && engine_.ReqTCPSetting(com_.UDP_PORT) == 1) {
                state_ = 4;
            } else {
                retry_ = 0;
                state_ = 1;
            }
            break;
        case 4: {
            if (Elapsed(kSlotSearchWait) < 1500)
                break;
            BoardSearchEntry* list = nullptr;
            int count = 0;
            foundCount_ = 0;
            if (engine_.GetResTCPSettingData(&list, &count) == 1 && list != nullptr && count > 0) {
                // The library's list is only valid until its next request: keep a copy, and
                // never more entries than its documented limit.
                foundCount_ = count > kBoardSearchListMax ? kBoardSearchListMax : count;
                std::memcpy(found_.data(), list, sizeof(BoardSearchEntry) * foundCount_);
            }
            if (foundCount_ > 0) {
                engine_.DeleteUDPClient();
                nextCandidate_ = 0;
                retry_ = 0;
                state_ = 5;
            } else {
                state_ = 1;
            }
            break;
        }
        case 5:
            if (nextCandidate_ < foundCount_) {
                openRecord_ = com_;
                openRecord_.TCP_IP = found_[nextCandidate_].ipv4;
                openRecord_.TCP_PORT = found_[nextCandidate_].tcpPort;
                ++nextCandidate_;
                state_ = 6;
            } else {
                state_ = 1;
            }
            break;
        case 6:
            if (Elapsed(kSlotTcpOpen) < 2000)
                break;
            PostStep(kStepPortOpen, kStateStarted);
            Restart(kSlotTcpOpen);
            if (engine_.OpenControlMiconEX(&openRecord_) == 1) {
                PostStep(kStepPortOpen, kStateOk);
                retry_ = 0;
                prev_ = 6;
                repeatRequest_ = false;
                state_ = 7;
            } else {
                PostStep(kStepPortOpen, kStateFailed);
                state_ = 5;
            }
            break;
        case 7:
            if (prev_ == 2 || prev_ == 6) {
                PostMain(kMainConnecting);
                PostStep(kStepConnect, kStateStarted);
            }
            Restart(kSlotAliveReply);
            ++retry_;
            if (!repeatRequest_)
                engine_.ClearResDataControlMiconEX();
            repeatRequest_ = false;
            if (engine_.ReqIsControlMiconEX(kWriteTimeoutMs) == 1) {
                state_ = 8;
            } else {
                retry_ = 0;
                state_ = 1;
            }
            break;
        case 8:
            engine_.GetResDataControlMiconEX(&reply_);
            if (reply_.ack || flags_.debug) {
                retry_ = 0;
                if (prev_ == 2 || prev_ == 6) {
                    boardChecked_ = true;
                    PostStep(kStepConnect, kStateOk);
                    repeatRequest_ = false;
                    state_ = 11;
                } else {
                    state_ = prev_;
                }
            } else if (Elapsed(kSlotAliveReply) >= 100) {
                if (retry_ < kMaxAliveRequests) {
                    repeatRequest_ = true;
                    state_ = 7;
                } else {
                    retry_ = 0;
                    PostStep(kStepConnect, kStateFailed);
                    if (prev_ == 6) {
                        state_ = 5;
                    } else {
                        if (prev_ == 16)
                            LoseGame();
                        state_ = 1;
                    }
                }
            }
            break;
        case 11:
            Restart(kSlotVersionReply);
            ++retry_;
            if (!repeatRequest_)
                engine_.ClearResDataControlMiconEX();
            repeatRequest_ = false;
            if (engine_.ReqVerControlMiconEX(kWriteTimeoutMs) == 1) {
                state_ = 12;
            } else {
                retry_ = 0;
                state_ = 1;
            }
            break;
        case 12:
            engine_.GetResDataControlMiconEX(&reply_);
            if (reply_.versionValid == 1) {
                board_.valid = 1;
                std::memcpy(board_.version, reply_.version, sizeof board_.version);
                PostVersion(board_.version);
                retry_ = 0;
                state_ = 13;
            } else if (Elapsed(kSlotVersionReply) >= 100) {
                if (retry_ < kMaxVersionRequests) {
                    repeatRequest_ = true;
                    state_ = 11;
                } else {
                    // Not valid, also when an earlier link of this run had reported one.
                    board_.valid = 0;
                    std::memcpy(board_.version, "000", 3);
                    PostVersion(board_.version);
                    retry_ = 0;
                    state_ = 13;
                }
            }
            break;
        case 13:
            motionRunningReported_ = false;
            if (!MotionEnabled()) {
                state_ = 18;
                break;
            }
            if (Elapsed(kSlotGameSearch) >= 1000) {
                Restart(kSlotGameSearch);
                engine_.SendControlMiconDefPos(&board_, 0);
                if (GameSearch()) {
                    retry_ = 0;
                    prev_ = 13;
                    state_ = 16;
                    break;
                }
            }
            prev_ = 13;
            if (Elapsed(kSlotIdleAlive) >= 1000) {
                Restart(kSlotIdleAlive);
                state_ = 7;
            }
            break;
        case 15:
            prev_ = 15;
            state_ = 16;
            break;
        case 16: {
            if (!MotionEnabled()) {
                prev_ = 16;
                state_ = 18;
                break;
            }
            if (!TickWhenDue(kSlotSampling, prev_ != 16, 15, 13, kSlotHome))
                break;
            prev_ = 16;
            if (Elapsed(kSlotRunAlive) >= 1000) {
                Restart(kSlotRunAlive);
                state_ = 7;
            }
            break;
        }
        case 18:
            PostMain(kMainConnecting);
            PostStep(kStepSearch, kStateBlank);
            prev_ = 18;
            if (Elapsed(kSlotStoppedAlive) >= 1000) {
                Restart(kSlotStoppedAlive);
                state_ = 7;
            } else if (MotionEnabled()) {
                state_ = 13;
            }
            break;
        default:
            state_ = 1;
            break;
    }
}

bool RunMachine::TickWhenDue(int samplingSlot, bool firstTick, int retryState, int searchState,
                             int homeSlot) {
    const int sampling = match_.setting.game.GAME_SAMPLING;
    if (Elapsed(samplingSlot) < static_cast<uint64_t>(sampling < 0 ? 0 : sampling))
        return true;
    Restart(samplingSlot);
    if (!SendTick(firstTick || needApply_)) {
        state_ = OnSendFailure(retryState, searchState, homeSlot);
        return false;
    }
    failures_ = 0;
    if (!motionRunningReported_) {
        motionRunningReported_ = true;
        PostMain(kMainGameRunning);
    }
    return true;
}

int RunMachine::OnSendFailure(int retryState, int searchState, int homeSlot) {
    ++failures_;
    prev_ = state_;
    if (failures_ < kFailuresBeforePresenceCheck)
        return retryState;
    if (!AddonRegistry::IsProcessRunning(match_.key)) {
        LoseGame();
        failures_ = 0;
        return searchState;
    }
    // The game still runs but delivers nothing: send the actuators home now and then.
    if (Elapsed(homeSlot) >= 5000) {
        Restart(homeSlot);
        engine_.SendControlMiconDefPos(&board_, 0);
    }
    failures_ = 0;
    return retryState;
}

void RunMachine::LoseGame() {
    if (match_.entry.FinalizeDLL)
        match_.entry.FinalizeDLL();
    remote_.Clear();
}

// ---- field buses ---------------------------------------------------------------------------

// The state numbers and timer slots where the two field-bus paths differ. From port open to
// motion their steps are the same; how they get connected differs and stays in each path.
struct RunMachine::FieldBusPath {
    int open;    ///< opens the port every 2 s
    int opened;  ///< next state once the port is open
    int search;  ///< looks for a game every second
    int retry;   ///< after a failed tick that did not yet give up
    int run;     ///< sends ticks at the game's sampling rate
    int idle;    ///< motion switched off
    int openSlot;
    int searchSlot;
    int settleSlot;  ///< motion waits 10 s from this slot's start
    int samplingSlot;
    int homeSlot;
    int (EngineApi::*slaveCount)();
};

void RunMachine::OpenFieldBus(const FieldBusPath& bus) {
    PostMain(kMainPreparing);
    if (Elapsed(bus.openSlot) < 2000)
        return;
    PostStep(kStepPortOpen, kStateStarted);
    Restart(bus.openSlot);
    if (engine_.OpenControlMiconEX(&com_) == 1) {
        PostStep(kStepPortOpen, kStateFieldBusOpen + (engine_.*bus.slaveCount)());
        state_ = bus.opened;
    } else {
        PostStep(kStepPortOpen, kStateFailed);
        Restart(bus.openSlot);
    }
}

void RunMachine::FieldBusConnected(int nextState) {
    PostStep(kStepConnect, kStateOk);
    board_.valid = 1;
    std::memcpy(board_.version, "131", 3);
    PostVersion(board_.version);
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
        engine_.SendControlMiconDefPos(&board_, 0);
        if (GameSearch())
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
        return;
    }
    TickWhenDue(bus.samplingSlot, prevPassState_ != bus.run, bus.retry, bus.search, bus.homeSlot);
}

void RunMachine::IdleOnFieldBus(const FieldBusPath& bus) {
    PostMain(kMainConnecting);
    PostStep(kStepSearch, kStateBlank);
    if (MotionEnabled())
        state_ = bus.search;
}

// ---- EtherCAT -------------------------------------------------------------------------------

void RunMachine::EtherCatState() {
    // The settle slot restarts on each servo-on report (see Pass()).
    static constexpr FieldBusPath kEtherCatPath{20,
                                                21,
                                                23,
                                                24,
                                                25,
                                                27,
                                                kSlotEcatOpen,
                                                kSlotEcatSearch,
                                                kSlotEcatServoOn,
                                                kSlotEcatSampling,
                                                kSlotEcatHome,
                                                &EngineApi::GetSlaveCntECat};
    switch (state_) {
        case 20:
            OpenFieldBus(kEtherCatPath);
            break;
        case 21:
            if (lastRecv_ != 0) {
                FieldBusConnected(23);
            } else {
                Restart(kSlotEcatReply);
                state_ = 22;
            }
            break;
        case 22:
            if (Elapsed(kSlotEcatSupervise) < 2000 || Elapsed(kSlotEcatReply) >= 5000) {
                state_ = 20;
                break;
            }
            PostStep(kStepConnect, kStateFailed);
            if (lastRecv_ != 0) {
                Restart(kSlotEcatSupervise);
                state_ = 21;
            }
            break;
        case 23:
            SearchOnFieldBus(kEtherCatPath);
            break;
        case 24:
            state_ = 25;
            break;
        case 25:
            RunOnFieldBus(kEtherCatPath);
            break;
        case 27:
            IdleOnFieldBus(kEtherCatPath);
            break;
        default:
            state_ = 20;
            break;
    }
}

// ---- Motionnet ------------------------------------------------------------------------------

void RunMachine::MotionnetState() {
    // The settle slot is only set when the thread starts: motion begins 10 s after the run.
    static constexpr FieldBusPath kMotionnetPath{28,
                                                 29,
                                                 31,
                                                 32,
                                                 33,
                                                 35,
                                                 kSlotMnetOpen,
                                                 kSlotMnetSearch,
                                                 kSlotMnetSettle,
                                                 kSlotMnetSampling,
                                                 kSlotMnetHome,
                                                 &EngineApi::GetSlaveCntMNet};
    switch (state_) {
        case 28:
            OpenFieldBus(kMotionnetPath);
            break;
        case 29:
            Restart(kSlotMnetWindow);
            state_ = 30;
            break;
        case 30: {
            if (Elapsed(kSlotMnetWindow) >= 30000) {
                state_ = 28;
                break;
            }
            const int slaves = engine_.GetSlaveCntMNet();
            if (com_.MNET_CHECK_SLAVE && slaves != com_.MNET_SLAVE_CNT) {
                PostStep(kStepConnect, kStateSlaveMismatch);
            } else if (lastRecv_ != 0 && engine_.GetSetonSlaveCntMNet() >= slaves) {
                FieldBusConnected(31);
            } else {
                PostStep(kStepConnect, kStateStarted);
            }
            break;
        }
        case 31:
            SearchOnFieldBus(kMotionnetPath);
            break;
        case 32:
            state_ = 33;
            break;
        case 33:
            RunOnFieldBus(kMotionnetPath);
            break;
        case 35:
            IdleOnFieldBus(kMotionnetPath);
            break;
        case 36:
            if (engine_.IsEMGMNet()) {
                PostStep(kStepConnect, kStateFailed);
            } else {
                state_ = 29;
            }
            break;
        default:
            state_ = 28;
            break;
    }
}

// ---- game search and ticks ------------------------------------------------------------------

bool RunMachine::GameSearch() {
    PostStep(kStepSearch, kStateStarted);
    for (int pass = 1; pass <= 2; ++pass) {
        GameMatch m;
        const bool found =
            pass == 1 ? registry_.FindGameByProcess(m) : registry_.FindGameBySharedMemory(m);
        if (!found) {
            PostMain(kMainSearching);
            PostStep(kStepSearch, kStateFailed);
            continue;
        }
        VehicleInfo info{};
        platform::CopyToFixed(info.gameKey, m.key);
        platform::CopyToFixed(info.gameTitle, platform::FixedView(m.entry.title));
        registry_.SetCurrentGame(info);
        PostMain(kMainGameTitle);
        PostStep(kStepSearch, kStateOk);
        PostStep(kStepSupport, kStateStarted);
        // The handle carries the process id; a process that ended meanwhile gives none.
        AddonProcessHandle handle = nullptr;
        if (m.pid > 0 && platform::IsProcessRunning(m.pid)) {
            handle = AddonProcessHandleFromPid(m.pid);
        }
        if (m.entry.IsSupport(handle) != 1) {
            PostStep(kStepSupport, kStateFailed);
            continue;
        }
        PostStep(kStepSupport, kStateOk);
        PostStep(kStepInitAddon, kStateStarted);
        if (m.entry.InitializeDLL(handle, &m.setting) != 1) {
            PostStep(kStepInitAddon, kStateFailed);
            continue;
        }
        PostStep(kStepInitAddon, kStateOk);
        Post(WM_RIG_SUPPORT_MOTION,
             static_cast<uintptr_t>(static_cast<unsigned>(m.entry.GetSupportMotion(m.key.c_str()))),
             0);
        match_ = std::move(m);
        // The password check is deliberately slow: done once here, never in a tick.
        const std::u16string_view pw = platform::FixedView(match_.setting.game.GAME_PW);
        passwordOk_ = !pw.empty() && env_.passwordCheck && env_.passwordCheck(pw);
        needApply_ = true;
        failures_ = 0;
        return true;
    }
    return false;
}

bool RunMachine::SendTick(bool forceReapply) {
    if (match_.kind == kMatchPrivateAxis || match_.kind == kMatchPublicAxis)
        return SendTickAxis();
    return SendTickPhysics(forceReapply);
}

bool RunMachine::SendTickAxis() {
    axes_ = AxisData{};
    if (match_.entry.GetDataAxis(&axes_) == 0) {
        PostStep(kStepDataRead, kStateFailed);
        return false;
    }
    PostStep(kStepDataRead, kStateOk);
    PostStep(kStepMotionSet, kStateOk);
    if (engine_.SendPublicControlMiconActuator(axes_.axis) == 2) {
        PostStep(kStepDataSend, kStateFailed);
        return false;
    }
    PostStep(kStepDataSend, kStateOk);
    return true;
}

bool RunMachine::AcceptRemote(const RemoteSettingPayload& r) const {
    // The block is writable by any local program: take only requests about the game being
    // served, naming an existing user motion, with values the dialogs could have produced.
    if (platform::FixedView(r.gameKey) != std::u16string_view(match_.key))
        return false;
    if (r.userMotionIndex < -1 || r.userMotionIndex >= registry_.UserMotionCount())
        return false;
    // As with the motion fields, the value in use passes even outside the dialog's range (a
    // hand-edited Setting.ini may hold one): a client that leaves it alone is not refused.
    if (r.game.GAME_D_TIME != match_.setting.game.GAME_D_TIME &&
        !DrivingTimeInDialogRange(r.game.GAME_D_TIME)) {
        return false;
    }
    return MotionGroupsInDialogRange(r.body, r.chair, r.bodyBase, &appliedBody_, &appliedChair_,
                                     &appliedBase_);
}

void RunMachine::ApplyRemote() {
    tagSETTING_DATA& setting = match_.setting;
    if (request_.game.GAME_D_TIME != setting.game.GAME_D_TIME) {
        // Kept in the run's copy too, so the new limit applies at once and is published.
        setting.game.GAME_D_TIME = request_.game.GAME_D_TIME;
        registry_.StoreSetting(match_.key, setting);
        registry_.SaveSetting(match_.key);
    }
    if (engine_.SetStateControlMicon(&request_.body, &request_.chair, &request_.bodyBase,
                                     &setting.shiftShock) == -1) {
        PostStep(kStepMotionSet, kStateFailed);
        return;
    }
    if (request_.saveRequest) {
        if (request_.userMotionIndex == -1) {
            setting.body = request_.body;
            setting.chair = request_.chair;
            setting.bodyBase = request_.bodyBase;
            registry_.StoreSetting(match_.key, setting);
            appliedBody_ = request_.body;
            appliedChair_ = request_.chair;
            appliedBase_ = request_.bodyBase;
            appliedIndex_ = -1;
            remote_.Publish(request_, true);
            registry_.SaveSetting(match_.key);
        } else {
            registry_.SetUserMotionGroups(request_.userMotionIndex, request_.body, request_.chair,
                                          request_.bodyBase);
            registry_.SaveUserMotion(request_.userMotionIndex, false);
        }
    }
    PostStep(kStepMotionSet, kStateOk);
}

bool RunMachine::SendTickPhysics(bool forceReapply) {
    tagSETTING_DATA& setting = match_.setting;
    registry_.GetCurrentGame(vehicle_);
    if (match_.entry.GetDataPhysics(match_.key.c_str(), &sample_) == 0) {
        PostStep(kStepDataRead, kStateFailed);
        return false;
    }
    PostStep(kStepDataRead, kStateOk);
    if (!SameName(sample_.status.name, vehicle_.vehicleName)) {
        // The addon's name may lack its terminator: copy at most 63 characters.
        char16_t name[kVehicleNameChars] = {};
        for (int i = 0; i < kVehicleNameChars - 1 && sample_.status.name[i] != 0; ++i) {
            name[i] = sample_.status.name[i];
        }
        std::memcpy(vehicle_.vehicleName, name, sizeof name);
        registry_.SetCurrentGame(vehicle_);
        forceReapply = true;
    }

    bool full = false;
    if (forceReapply) {
        Post(WM_RIG_VEHICLE, 0, 0);
        int index = -1;
        const std::u16string_view vehicle = platform::FixedView(vehicle_.vehicleName);
        if (flags_.useUserMotion &&
            registry_.FindUserMotion(match_.key, vehicle, index, &userMotion_) && index >= 0) {
            appliedBody_ = userMotion_.body;
            appliedChair_ = userMotion_.chair;
            appliedBase_ = userMotion_.bodyBase;
            appliedIndex_ = index;
            const int r =
                engine_.SetStateControlMicon(&userMotion_.body, &userMotion_.chair,
                                             &userMotion_.bodyBase, &userMotion_.shiftShock);
            full = r != -1;
        } else {
            appliedBody_ = setting.body;
            appliedChair_ = setting.chair;
            appliedBase_ = setting.bodyBase;
            appliedIndex_ = -1;
            const int r = engine_.SetStateControlMicon(&setting.body, &setting.chair,
                                                       &setting.bodyBase, &setting.shiftShock);
            full = r != -1;
        }
        PostStep(kStepMotionSet, full ? kStateOk : kStateFailed);
        needApply_ = false;
    } else {
        auto accept = [this](const RemoteSettingPayload& r) { return AcceptRemote(r); };
        if (remote_.ReceiveChange(request_, accept)) {
            ApplyRemote();
        } else {
            PostStep(kStepMotionSet, kStateOk);
        }
    }

    internal_.motion = sample_.motion;
    internal_.status = sample_.status;
    internal_.motionValid = 1;

    bool failed = false;
    slip_ = 0.0;
    if (engine_.SendControlMicon(reinterpret_cast<const double*>(&sample_.motion), &sample_.status,
                                 &board_, 0, &slip_) == 2) {
        PostStep(kStepDataSend, kStateFailed);
        failed = true;
    } else {
        PostStep(kStepDataSend, kStateOk);
    }

    if (full) {
        payload_ = RemoteSettingPayload{};
        platform::CopyToFixed(payload_.gameKey, match_.key);
        payload_.userMotionIndex = appliedIndex_;
        payload_.body = appliedBody_;
        payload_.chair = appliedChair_;
        payload_.bodyBase = appliedBase_;
    }
    payload_.vehicleStatus = sample_.status;
    payload_.motion = sample_.motion;
    payload_.slipAngle = slip_;
    payload_.game = setting.game;
    remote_.Publish(payload_, full);

    if (!failed)
        CheckDrivingTime();
    return !failed;
}

void RunMachine::CheckDrivingTime() {
    const std::uint32_t limit = match_.setting.game.GAME_D_TIME;
    const double t = sample_.status.runningTime;
    if (limit > 0 && t >= static_cast<double>(limit) && passwordOk_ && !drivingLatch_) {
        drivingLimitFired_ = limit;
        drivingLatch_ = true;
        if (env_.escape)
            env_.escape->PressEscape();
    }
    if (t < static_cast<double>(drivingLimitFired_))
        drivingLatch_ = false;
}

}  // namespace core
