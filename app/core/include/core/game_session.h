/// @file game_session.h
/// @brief The game side of a run: finding a running game and initialising its addon, one tick
/// (sample, settings, remote requests, send, publication, driving time), and losing the game.
/// The transport machines (RunMachine) decide when each of these happens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ormcs/board_records.h>
#include <ormcs/internal_out_record.h>
#include <ormcs/physics_data.h>

#include "core/addon_registry.h"
#include "core/engine_api.h"
#include "core/remote_setting_block.h"
#include "core/run_environment.h"
#include "core/settings_saver.h"

namespace core {

/// One game being served: its addon, its settings and the per-tick records. Used from the run
/// thread only.
class GameSession {
  public:
    GameSession(EngineApi& engine, AddonRegistry& registry, RemoteSettingBlock& remote,
                const RunEnvironment& env, const StatusPoster& status, InternalOutRecord& internal);

    /// Run start: the main switches of this run; no game yet.
    void Begin(const MainFlags& flags);

    /// Looks for a running game (processes, then game-source shared memories) and initialises
    /// its addon. True when a game is ready for ticks.
    bool Search();
    /// What one tick did.
    enum class TickResult {
        kSent,            ///< the sample (or axis commands) went to the engine
        kFailed,          ///< no data, or the send failed; the status rows say which
        kWaitingForData,  ///< no sample yet and `dataMayFollow`: nothing done, nothing posted
    };
    /// One tick on the path of the match kind; `firstTick` (or a search since the last tick)
    /// re-applies the settings. With `dataMayFollow`, a physics tick whose addon has no sample
    /// yet does nothing and says so (the caller waits on dataWaitDescriptor() and asks again);
    /// without it, no sample is a failed tick.
    TickResult Tick(const BoardInfo& board, bool firstTick, bool dataMayFollow = false);
    /// The descriptor the game's samples arrive on, when its addon names one (physics games
    /// only); -1 otherwise. Valid while the addon stays initialised.
    int dataWaitDescriptor() const { return dataFd_; }
    /// Whether the game is still there, checked the way it was found: the process by its
    /// executable name, a game-source block by its name.
    bool StillPresent() const;
    /// The game is gone or unreachable: finalises its addon (once) and clears the remote
    /// payload, so clients see that nothing is served.
    void Lose();
    /// The run ends: finalises the addon if it is initialised, so its socket or mapping is
    /// released; a later run initialises it afresh.
    void Finalize();

    /// True between a successful InitializeDLL and the FinalizeDLL that follows it.
    bool addonInitialised() const { return initialised_; }
    /// The game being served (valid from a successful search).
    const GameMatch& match() const { return match_; }
    /// True when the game's addon hands over axis commands instead of physics samples.
    bool followsAxes() const {
        return match_.kind == kMatchPrivateAxis || match_.kind == kMatchPublicAxis;
    }
    /// The axis commands of the last axis tick.
    const AxisData& axes() const { return axes_; }
    /// The game's sampling period in ms (never negative).
    int samplingMs() const;

    /// Waits for the saves still running and reports them (the run ends).
    void FinishSaves();

  private:
    /// The "Data read" row's reason when the addon gave no sample.
    std::string DataFailure() const;
    /// The status posts of one search, kept until it ends.
    struct SearchSteps {
        struct Posted {
            bool main = false;  ///< a main-state post (`row` is the state) or a step post
            int row = 0;
            std::intptr_t state = 0;
            std::string reason;
            bool operator==(const Posted&) const = default;
        };
        std::vector<Posted> posts;
        bool initFailed = false;  ///< the search ended in a failed InitializeDLL
        void Main(int mainState);
        void Step(int row, std::intptr_t state, std::string reason = {});
        void PostTo(const StatusPoster& status) const;
    };

    bool SearchGame(SearchSteps& steps);
    TickResult TickPhysics(const BoardInfo& board, bool forceReapply, bool dataMayFollow);
    TickResult TickAxis();
    void TakeRemoteChange();
    void ApplyRemote();
    void CollectSaves();
    void ReportSave(const SaveResult& result);
    void PostMotionSetOk() const;
    void Notice(std::string_view text) const;
    void CheckDrivingTime();

    EngineApi& engine_;
    AddonRegistry& registry_;
    RemoteSettingBlock& remote_;
    const RunEnvironment& env_;
    const StatusPoster& status_;
    InternalOutRecord& internal_;

    MainFlags flags_{};
    GameMatch match_;
    bool initialised_ = false;
    int dataFd_ = -1;               ///< the addon's wait descriptor (the addon owns it)
    SearchSteps lastFailedSearch_;  ///< the last search, when its addon failed to start
    std::uint64_t postedAfterFailedSearch_ = 0;  ///< the poster's count after that search
    bool needApply_ = false;
    bool passwordOk_ = false;
    std::uint32_t drivingLimitFired_ = 0;
    bool drivingLatch_ = false;
    /// The last save failed: the settings row shows failed until a save succeeds or the
    /// settings are applied afresh.
    bool saveFailed_ = false;
    int reportedRepairs_ = 0;
    /// When the last notice about a repaired remote-setting block went out; 0 = none yet.
    std::uint64_t repairNoticeMs_ = 0;
    /// Repairs of a block another program keeps damaging are told at most this often.
    static constexpr std::uint64_t kRepairNoticeEveryMs = 5000;
    SettingsSaver saver_;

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
};

}  // namespace core
