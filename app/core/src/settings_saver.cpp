/*
 * Runs settings saves on one background thread. Post queues a job in a fixed ring and the worker
 * takes jobs in order, calling the registry's SaveSetting and SaveUserMotion. It then puts a
 * result in a second ring, which TakeResult drains. One mutex guards both rings and the busy
 * count. The destructor sets stop_ and joins only after every queued job is done.
 */
#include "core/settings_saver.h"

#include "platform/text.h"
#include "platform/thread.h"

namespace core {

SettingsSaver::SettingsSaver(AddonRegistry& registry)
    : registry_(registry), thread_(&SettingsSaver::Run, this) {}

SettingsSaver::~SettingsSaver() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool SettingsSaver::Post(const SaveJob& job) {
    {
        std::lock_guard lock(mutex_);
        // Running and untaken results count against the capacity too, which keeps a result slot
        // reserved for every accepted job; e.g. with 2 results unread and one job running, only
        // kCapacity minus 3 jobs can wait.
        if (jobCount_ + busy_ + resultCount_ >= kCapacity)
            return false;
        jobs_[(jobHead_ + jobCount_) % kCapacity] = job;
        ++jobCount_;
    }
    wake_.notify_one();
    return true;
}

bool SettingsSaver::TakeResult(SaveResult& out) {
    std::lock_guard lock(mutex_);
    if (resultCount_ == 0)
        return false;
    out = results_[resultHead_];
    resultHead_ = (resultHead_ + 1) % kCapacity;
    --resultCount_;
    return true;
}

std::size_t SettingsSaver::outstanding() const {
    std::lock_guard lock(mutex_);
    return jobCount_ + busy_ + resultCount_;
}

void SettingsSaver::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobCount_ == 0 && busy_ == 0; });
}

void SettingsSaver::Run() {
    platform::SetCurrentThreadName("rig-save");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || jobCount_ > 0; });
        // Jobs already posted are finished even when asked to stop: they are changes a client
        // was told are being saved.
        if (jobCount_ == 0)
            return;
        SaveResult result;
        result.job = jobs_[jobHead_];
        jobHead_ = (jobHead_ + 1) % kCapacity;
        --jobCount_;
        ++busy_;
        // The saves run without the lock, so Post, TakeResult and outstanding never wait on a
        // save.
        lock.unlock();
        const std::u16string_view key = platform::FixedView(result.job.gameKey);
        if (!key.empty())
            result.gameSaved = registry_.SaveSetting(key);
        if (result.job.userMotion >= 0)
            result.motionSaved = registry_.SaveUserMotion(result.job.userMotion, false);
        lock.lock();
        --busy_;
        // Post() keeps jobs + busy + results within the capacity, so there is room.
        results_[(resultHead_ + resultCount_) % kCapacity] = result;
        ++resultCount_;
        if (jobCount_ == 0 && busy_ == 0)
            idle_.notify_all();
    }
}

}  // namespace core
