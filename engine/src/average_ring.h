#pragma once

#include <memory>

#include "motion_block.h"
#include "ormcs/physics_data.h"

namespace engine {

/// Moving-average ring over whole motion blocks. Storage is reused while the window fits the
/// capacity, so steady-state pushes and averages never touch the heap.
class AverageRing {
  public:
    /// Sets the window and empties the ring. Returns 0, or -1 for a window <= 0 (ring unchanged)
    /// or when storage for a larger window cannot be allocated (the ring is then left empty
    /// without storage).
    int Init(int window);
    /// Stores a sample at the write index. Returns 0, or -1 without storage.
    int Push(const ::MotionBlock& sample);
    /// Mean of the stored samples (yaw as an angle). Returns 0, or -1 unless the ring is full.
    int Average(::MotionBlock& out) const;

    int capacity() const { return capacity_; }
    int window() const { return window_; }
    int filled() const { return filled_; }
    bool full() const { return storage_ && window_ > 0 && filled_ == window_; }

  private:
    std::unique_ptr<MotionVector[]> storage_;
    int capacity_ = 0;
    int window_ = 0;
    int head_ = 0;
    int filled_ = 0;
};

}  // namespace engine
