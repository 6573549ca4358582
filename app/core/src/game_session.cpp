#include "core/game_session.h"

#include <cstring>

#include "core/game_failure_texts.h"
#include "core/motion_limits.h"
#include "core/remote_request_check.h"
#include "core/status_messages.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/text.h"

namespace core {

namespace {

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

GameSession::GameSession(EngineApi& engine, AddonRegistry& registry, RemoteSettingBlock& remote,
                         const RunEnvironment& env, const StatusPoster& status,
                         InternalOutRecord& internal)
    : engine_(engine),
      registry_(registry),
      remote_(remote),
      env_(env),
      status_(status),
      internal_(internal),
      saver_(registry) {}

void GameSession::Begin(const MainFlags& flags) {
    flags_ = flags;
    lastFailedSearch_ = SearchSteps{};
    drivingLatch_ = false;
    drivingLimitFired_ = 0;
}

int GameSession::samplingMs() const {
    const int sampling = match_.setting.game.GAME_SAMPLING;
    return sampling < 0 ? 0 : sampling;
}

void GameSession::SearchSteps::Main(int mainState) {
    posts.push_back({true, mainState, 0, {}});
}

void GameSession::SearchSteps::Step(int row, std::intptr_t state, std::string reason) {
    posts.push_back({false, row, state, std::move(reason)});
}

void GameSession::SearchSteps::PostTo(const StatusPoster& status) const {
    for (const Posted& p : posts) {
        if (p.main)
            status.Main(p.row);
        else
            status.Step(p.row, p.state, p.reason);
    }
}

bool GameSession::Search() {
    // The steps of this search are collected and posted at its end. An addon that fails to
    // start is tried again every second; while each try fails the same way (the same game, the
    // same reason) its steps are not posted again, so the rows keep showing the failure once
    // instead of cycling through Start and NG on every try.
    // Anything else posted since then (a lost link, motion switched off) may have cleared the
    // rows, and the search shows its steps again.
    SearchSteps steps;
    const bool ok = SearchGame(steps);
    const bool repeat = steps.initFailed && lastFailedSearch_.initFailed &&
                        steps.posts == lastFailedSearch_.posts &&
                        status_.posted() == postedAfterFailedSearch_;
    if (!repeat)
        steps.PostTo(status_);
    postedAfterFailedSearch_ = status_.posted();
    lastFailedSearch_ = steps.initFailed ? std::move(steps) : SearchSteps{};
    if (ok) {
        status_.Post(WM_RIG_SUPPORT_MOTION,
                     static_cast<uintptr_t>(
                         static_cast<unsigned>(match_.entry.GetSupportMotion(match_.key.c_str()))),
                     0);
    }
    return ok;
}

bool GameSession::SearchGame(SearchSteps& steps) {
    steps.Step(kStepSearch, kStateStarted);
    for (int pass = 1; pass <= 2; ++pass) {
        GameMatch m;
        const bool found =
            pass == 1 ? registry_.FindGameByProcess(m) : registry_.FindGameBySharedMemory(m);
        if (!found) {
            steps.Main(kMainSearching);
            steps.Step(kStepSearch, kStateFailed);
            continue;
        }
        VehicleInfo info{};
        platform::CopyToFixed(info.gameKey, m.key);
        platform::CopyToFixed(info.gameTitle, platform::FixedView(m.entry.title));
        registry_.SetCurrentGame(info);
        steps.Main(kMainGameTitle);
        steps.Step(kStepSearch, kStateOk);
        steps.Step(kStepSupport, kStateStarted);
        // The handle carries the process id; a process that ended meanwhile gives none.
        AddonProcessHandle handle = nullptr;
        if (m.pid > 0 && platform::IsProcessRunning(m.pid)) {
            handle = AddonProcessHandleFromPid(m.pid);
        }
        if (m.entry.IsSupport(handle) != 1) {
            steps.Step(kStepSupport, kStateFailed);
            continue;
        }
        steps.Step(kStepSupport, kStateOk);
        steps.Step(kStepInitAddon, kStateStarted);
        // A different game's addon that is still initialised (motion was switched off and a
        // new search found another game) is released before the new one takes over.
        if (initialised_ && match_.entry.module != m.entry.module)
            Finalize();
        dataFd_ = -1;  // a new InitializeDLL reopens whatever the addon reads
        if (m.entry.InitializeDLL(handle, &m.setting) != 1) {
            const int uses = m.entry.GetUseGameSetting ? m.entry.GetUseGameSetting() : 0;
            steps.Step(kStepInitAddon, kStateFailed,
                       AddonInitFailure(uses, m.setting.game,
                                        platform::Utf16ToUtf8(platform::FixedView(m.entry.title))));
            steps.initFailed = true;
            continue;
        }
        steps.initFailed = false;
        initialised_ = true;
        steps.Step(kStepInitAddon, kStateOk);
        match_ = std::move(m);
        // An addon that names the descriptor its samples arrive on is waited on by the run
        // thread, and from now on answers its data call without waiting itself.
        if (!followsAxes() && match_.entry.GetDataWaitDescriptor != nullptr)
            dataFd_ = match_.entry.GetDataWaitDescriptor();
        // The password check is deliberately slow: done once here, never in a tick.
        const std::u16string_view pw = platform::FixedView(match_.setting.game.GAME_PW);
        passwordOk_ = !pw.empty() && env_.passwordCheck && env_.passwordCheck(pw);
        needApply_ = true;
        return true;
    }
    return false;
}

bool GameSession::StillPresent() const {
    if (match_.kind == kMatchProcess)
        return AddonRegistry::IsProcessRunning(match_.key);
    return platform::SharedMemory::Exists(match_.source);
}

void GameSession::Finalize() {
    if (!initialised_)
        return;
    initialised_ = false;
    dataFd_ = -1;
    if (match_.entry.FinalizeDLL)
        match_.entry.FinalizeDLL();
}

void GameSession::Lose() {
    Finalize();
    remote_.Clear();
}

GameSession::TickResult GameSession::Tick(const BoardInfo& board, bool firstTick,
                                          bool dataMayFollow) {
    CollectSaves();
    if (followsAxes())
        return TickAxis();
    return TickPhysics(board, firstTick || needApply_, dataMayFollow);
}

GameSession::TickResult GameSession::TickAxis() {
    axes_ = AxisData{};
    if (match_.entry.GetDataAxis(&axes_) == 0) {
        status_.Step(kStepDataRead, kStateFailed);
        return TickResult::kFailed;
    }
    status_.Step(kStepDataRead, kStateOk);
    status_.Step(kStepMotionSet, kStateOk);
    if (engine_.SendPublicControlMiconActuator(axes_.axis) == 2) {
        status_.Step(kStepDataSend, kStateFailed);
        return TickResult::kFailed;
    }
    status_.Step(kStepDataSend, kStateOk);
    return TickResult::kSent;
}

void GameSession::Notice(std::string_view text) const {
    if (env_.notice)
        env_.notice(text);
}

void GameSession::PostMotionSetOk() const {
    // After a failed save the row keeps the failed state and its reason, posted once.
    if (!saveFailed_)
        status_.Step(kStepMotionSet, kStateOk);
}

void GameSession::TakeRemoteChange() {
    if (!remote_.ReceiveChange(request_)) {
        PostMotionSetOk();
        return;
    }
    RemoteRequestContext context;
    context.gameKey = match_.key;
    context.userMotionCount = registry_.UserMotionCount();
    context.drivingTimeInUse = match_.setting.game.GAME_D_TIME;
    context.body = &appliedBody_;
    context.chair = &appliedChair_;
    context.bodyBase = &appliedBase_;
    const RemoteReply verdict = CheckRemoteRequest(request_, context);
    if (verdict.outcome != kRemoteApplied) {
        // Nothing of a refused request is kept: the next publication writes the applied
        // values over it, so it cannot spoil the next client's request.
        remote_.Answer(verdict);
        Notice("remote request " + std::to_string(remote_.changeNumber()) + " " +
               DescribeRemoteReply(verdict));
        PostMotionSetOk();
        return;
    }
    ApplyRemote();
}

void GameSession::ApplyRemote() {
    tagSETTING_DATA& setting = match_.setting;
    SaveJob job;
    job.session = remote_.session();
    job.change = remote_.changeNumber();
    bool save = false;
    if (request_.game.GAME_D_TIME != setting.game.GAME_D_TIME) {
        // Kept in the run's copy too, so the new limit applies at once and is published.
        setting.game.GAME_D_TIME = request_.game.GAME_D_TIME;
        registry_.StoreSetting(match_.key, setting);
        platform::CopyToFixed(job.gameKey, match_.key);
        save = true;
    }
    const bool applied =
        engine_.SetStateControlMicon(&request_.body, &request_.chair, &request_.bodyBase,
                                     &setting.shiftShock) != -1;
    if (applied) {
        // The block shows what the engine runs, saved or not.
        appliedBody_ = request_.body;
        appliedChair_ = request_.chair;
        appliedBase_ = request_.bodyBase;
        if (request_.saveRequest) {
            if (request_.userMotionIndex == -1) {
                setting.body = request_.body;
                setting.chair = request_.chair;
                setting.bodyBase = request_.bodyBase;
                registry_.StoreSetting(match_.key, setting);
                appliedIndex_ = -1;
                platform::CopyToFixed(job.gameKey, match_.key);
            } else {
                registry_.SetUserMotionGroups(request_.userMotionIndex, request_.body,
                                              request_.chair, request_.bodyBase);
                job.userMotion = request_.userMotionIndex;
            }
            save = true;
        }
        payload_.userMotionIndex = appliedIndex_;
        payload_.body = appliedBody_;
        payload_.chair = appliedChair_;
        payload_.bodyBase = appliedBase_;
    }
    RemoteReply reply{applied ? kRemoteApplied : kRemoteApplyFailed, 0, 0};
    if (save) {
        // The save runs on the saver's thread; its result is reported by a later tick.
        if (saver_.Post(job)) {
            if (applied)
                reply.outcome = kRemoteSaving;
        } else {
            saveFailed_ = true;
            Notice("remote request " + std::to_string(job.change) +
                   ": not saved, too many saves are waiting");
            status_.Step(kStepMotionSet, kStateFailed, "not saved: too many saves are waiting");
            if (applied)
                reply = RemoteReply{kRemoteSaveFailed, kSaveFailedQueueFull, 0};
        }
    }
    remote_.Answer(reply);
    if (!applied) {
        Notice("remote request " + std::to_string(job.change) + " " + DescribeRemoteReply(reply));
        status_.Step(kStepMotionSet, kStateFailed);
        return;
    }
    PostMotionSetOk();
}

void GameSession::ReportSave(const SaveResult& r) {
    RemoteReply reply{kRemoteSaved, 0, 0};
    if (!r.ok()) {
        reply = RemoteReply{kRemoteSaveFailed,
                            r.gameSaved ? kSaveFailedUserMotion : kSaveFailedGame, 0};
        std::string what;
        if (!r.gameSaved) {
            what =
                "the settings of game " + platform::Utf16ToUtf8(platform::FixedView(r.job.gameKey));
        }
        if (!r.motionSaved) {
            if (!what.empty())
                what += " and ";
            what += "user motion " + std::to_string(r.job.userMotion);
        }
        const std::string text = "saving " + what +
                                 " failed (the settings file could not be written); the values "
                                 "stay applied but are not stored";
        Notice("remote request " + std::to_string(r.job.change) + ": " + text);
        status_.Step(kStepMotionSet, kStateFailed, text);
    }
    saveFailed_ = !r.ok();
    // The answer goes to the client that asked, when its request is still the last one taken.
    remote_.UpdateAnswer(r.job.session, r.job.change, reply);
}

void GameSession::CollectSaves() {
    SaveResult result;
    while (saver_.TakeResult(result))
        ReportSave(result);
}

void GameSession::FinishSaves() {
    saver_.WaitIdle();
    CollectSaves();
}

std::string GameSession::DataFailure() const {
    // An addon that names why it has no sample says so in the row; otherwise the usual cause.
    const char* why =
        match_.entry.GetDataFailure != nullptr ? match_.entry.GetDataFailure() : nullptr;
    if (why != nullptr && why[0] != '\0')
        return std::string(why, ::strnlen(why, 300));
    return "no sample from the game in this tick (is it on track, with its telemetry output on?)";
}

GameSession::TickResult GameSession::TickPhysics(const BoardInfo& board, bool forceReapply,
                                                 bool dataMayFollow) {
    tagSETTING_DATA& setting = match_.setting;
    registry_.GetCurrentGame(vehicle_);
    if (match_.entry.GetDataPhysics(match_.key.c_str(), &sample_) == 0) {
        // Nothing yet (or only datagrams without motion): while the caller's wait for this
        // tick lasts this is no failure, and the row keeps its state.
        if (dataMayFollow)
            return TickResult::kWaitingForData;
        status_.Step(kStepDataRead, kStateFailed, DataFailure());
        return TickResult::kFailed;
    }
    // Only what the step needs comes before its write: the vehicle comparison and, when the
    // settings are (re)applied, the engine's settings. The status posts, the registry, remote
    // requests, the internal output and the publication follow the write, so the time from the
    // sample to the wire holds the addon call, the step and its write.
    const bool vehicleChanged = !SameName(sample_.status.name, vehicle_.vehicleName);
    if (vehicleChanged) {
        // The addon's name may lack its terminator: copy at most 63 characters.
        char16_t name[kVehicleNameChars] = {};
        for (int i = 0; i < kVehicleNameChars - 1 && sample_.status.name[i] != 0; ++i) {
            name[i] = sample_.status.name[i];
        }
        std::memcpy(vehicle_.vehicleName, name, sizeof name);
        forceReapply = true;
    }

    bool full = false;
    if (forceReapply) {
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
        saveFailed_ = false;
        needApply_ = false;
    }

    slip_ = 0.0;
    const bool failed = engine_.SendControlMicon(reinterpret_cast<const double*>(&sample_.motion),
                                                 &sample_.status, &board, 0, &slip_) == 2;

    // After the write: the rows in their order (data read, settings, send). The window reads
    // the vehicle from the registry when it is told of a new one, so it is stored first.
    if (vehicleChanged)
        registry_.SetCurrentGame(vehicle_);
    status_.Step(kStepDataRead, kStateOk);
    if (forceReapply) {
        status_.Post(WM_RIG_VEHICLE, 0, 0);
        status_.Step(kStepMotionSet, full ? kStateOk : kStateFailed);
    } else {
        // A client's request is applied here and takes effect from the next tick's step; its
        // answer goes out with this tick's publication, as before.
        TakeRemoteChange();
    }
    if (failed)
        status_.Step(kStepDataSend, kStateFailed, ActuatorTypeFailure(env_.actuatorType));
    else
        status_.Step(kStepDataSend, kStateOk);

    internal_.motion = sample_.motion;
    internal_.status = sample_.status;
    internal_.motionValid = 1;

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
    if (remote_.repairs() != reportedRepairs_) {
        // A program that keeps damaging the block would otherwise get a line on every tick:
        // the first repair is told at once, later ones counted and told every few seconds.
        const std::uint64_t now = platform::NowMs();
        if (repairNoticeMs_ == 0 || now - repairNoticeMs_ >= kRepairNoticeEveryMs) {
            const int repairs = remote_.repairs();
            const int count = repairs > reportedRepairs_ ? repairs - reportedRepairs_ : repairs;
            reportedRepairs_ = repairs;
            repairNoticeMs_ = now == 0 ? 1 : now;
            std::string text =
                "the remote-setting block was truncated or its header overwritten by another "
                "program; restored";
            if (count > 1)
                text += " (" + std::to_string(count) + " times since the last notice)";
            Notice(text);
        }
    }

    if (!failed)
        CheckDrivingTime();
    return failed ? TickResult::kFailed : TickResult::kSent;
}

void GameSession::CheckDrivingTime() {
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
