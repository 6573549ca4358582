/// @file settings_saver.h
/// @brief Writes settings files for the run thread on a thread of its own, so a tick never
/// waits for the disk.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include <ormcs/vehicle_info.h>

#include "core/addon_registry.h"

namespace core {

/// One save: the game section and/or the user motion a remote request changed.
struct SaveJob {
    std::int32_t session = 0;  ///< the request it belongs to (remote block)
    std::int32_t change = 0;
    char16_t gameKey[kGameKeyChars] = {};  ///< game section to save; empty: none
    int userMotion = -1;                   ///< user motion to save; -1: none
};

/// What became of a SaveJob.
struct SaveResult {
    SaveJob job;
    bool gameSaved = true;    ///< false: the game section was to be saved and was not
    bool motionSaved = true;  ///< false: the user motion was to be saved and was not
    bool ok() const { return gameSaved && motionSaved; }
};

/// Owns one worker thread that saves through the registry (which copies the record under its
/// lock and writes without it). Jobs are done in order. The destructor finishes the jobs
/// already posted, then joins the thread.
class SettingsSaver {
  public:
    /// Jobs posted and not yet collected at most.
    static constexpr std::size_t kCapacity = 8;

    explicit SettingsSaver(AddonRegistry& registry);
    ~SettingsSaver();
    SettingsSaver(const SettingsSaver&) = delete;
    SettingsSaver& operator=(const SettingsSaver&) = delete;

    /// Queues a job; false when kCapacity jobs are outstanding. Never waits for the disk.
    bool Post(const SaveJob& job);
    /// Takes the oldest finished result; false when none is ready. Never waits.
    bool TakeResult(SaveResult& out);
    /// Jobs posted whose results were not taken yet.
    std::size_t outstanding() const;
    /// Waits until every posted job is finished (a run that ends reports its saves).
    void WaitIdle();

  private:
    void Run();

    AddonRegistry& registry_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::array<SaveJob, kCapacity> jobs_{};
    std::array<SaveResult, kCapacity> results_{};
    std::size_t jobHead_ = 0, jobCount_ = 0;
    std::size_t resultHead_ = 0, resultCount_ = 0;
    std::size_t busy_ = 0;  ///< jobs taken by the worker and not yet finished
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace core
