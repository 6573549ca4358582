#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

/// The frames of one cueing step, collected in a fixed buffer so they reach the link in a single
/// write (one system call, one TCP segment) instead of one write per actuator. No heap: the
/// step runs at the game's sampling rate and must not allocate.
class FrameBatch {
  public:
    /// Room for 48 current-format frames; the largest layout sends far fewer per step.
    static constexpr std::size_t kCapacity = 1296;

    /// Appends one frame; false (nothing appended) when it does not fit.
    bool Append(const std::uint8_t* frame, std::size_t len) {
        if (len > kCapacity - size_) {
            return false;
        }
        std::memcpy(bytes_.data() + size_, frame, len);
        size_ += len;
        return true;
    }
    void Clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }

  private:
    std::array<std::uint8_t, kCapacity> bytes_{};
    std::size_t size_ = 0;
};

}  // namespace engine
