/// @file record_exchange.h
/// @brief Hands converted records from the communication thread to the motion thread.
#pragma once

#include <mutex>

#include "gtlink/gt_motion_record.h"

namespace gtlink {

/// One slot between a writer and a reader. The writer builds each record in its own buffer and
/// publishes it whole; the reader copies it out whole. Both copies happen under one lock, so the
/// reader never sees a record half old and half new, and a newer record replaces one that was
/// not yet taken (the motion side wants the latest state, not a queue).
class RecordExchange {
  public:
    /// Publishes a complete record, or only a go-home request (the record is then unchanged).
    void Publish(const GtMotionRecord* record, bool goHome) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (record != nullptr)
            record_ = *record;
        goHome_ = goHome;
        newData_ = true;
    }

    /// Takes what was published since the last call. False when nothing new is there.
    bool Take(GtMotionRecord& record, bool& goHome) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!newData_)
            return false;
        record = record_;
        goHome = goHome_;
        newData_ = false;
        return true;
    }

  private:
    std::mutex mutex_;
    GtMotionRecord record_{};
    bool goHome_ = false;
    bool newData_ = false;
};

}  // namespace gtlink
