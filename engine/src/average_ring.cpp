/*
 * Keeps the last window motion blocks in a reused circular buffer and averages them field by field
 * once it is full. Yaw is averaged as an angle around the first stored entry. Init must succeed
 * before Push or Average do anything.
 */
#include "average_ring.h"

#include <cstring>
#include <new>

#include "ormcs/angles.h"

namespace engine {

int AverageRing::Init(int window) {
    if (window <= 0) {
        return -1;
    }
    // Storage only grows. A smaller window reuses the buffer, so going from window 10 to 5 and
    // back to 10 allocates once.
    if (window > capacity_) {
        storage_.reset();
        storage_.reset(new (std::nothrow) MotionVector[static_cast<std::size_t>(window)]);
        if (!storage_) {
            capacity_ = window_ = head_ = filled_ = 0;
            return -1;
        }
        capacity_ = window;
    }
    window_ = window;
    head_ = 0;
    filled_ = 0;
    return 0;
}

int AverageRing::Push(const ::MotionBlock& sample) {
    if (!storage_ || window_ <= 0) {
        return -1;
    }
    std::memcpy(&storage_[static_cast<std::size_t>(head_)], &sample, sizeof(MotionVector));
    // head_ wraps at window_, not capacity_. With window 3, writes go to slots 0,1,2,0,… and each
    // write past the third replaces the oldest sample.
    head_ = (head_ + 1) % window_;
    if (filled_ < window_) {
        ++filled_;
    }
    return 0;
}

int AverageRing::Average(::MotionBlock& out) const {
    // A partly filled ring gives -1 rather than a mean over fewer samples.
    if (!storage_ || window_ <= 0 || filled_ != window_) {
        return -1;
    }
    const auto n = static_cast<std::size_t>(window_);
    MotionVector mean;
    for (std::size_t f = 0; f < kMotionDoubles; ++f) {
        double sum = 0.0;
        // Order does not change a sum, so entries are read by index rather than from head_.
        for (std::size_t i = 0; i < n; ++i) {
            sum += storage_[i].v[f];
        }
        mean.v[f] = sum / static_cast<double>(window_);
    }
    // Yaw jumps between +pi and -pi; averaging it as a plain number would point the car
    // backwards, so the entries are summed as differences from the first one.
    const double ref = storage_[0].v[kYawIndex];
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += ormcs::ShortestAngleDiff(ref, storage_[i].v[kYawIndex]);
    }
    mean.v[kYawIndex] = ormcs::WrapAngle(ref + sum / static_cast<double>(window_));
    std::memcpy(&out, &mean, sizeof(mean));
    return 0;
}

}  // namespace engine
