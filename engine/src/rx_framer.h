#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

/// Splits a byte stream from the board into messages: single event bytes (ACK) and the content
/// of STX ... ETX frames. State survives between chunks, so a frame may arrive in pieces.
class RxFramer {
  public:
    /// Receives one message; @p data is valid only during the call.
    using Deliver = void (*)(void* user, const std::uint8_t* data, std::size_t len);

    /// Largest frame content kept; longer frames are cut to this length.
    static constexpr std::size_t kMaxContent = 256;

    /// Sets the framing bytes (0 = not used) and the delivery function; clears the frame state.
    void Configure(std::uint8_t start, std::uint8_t end, std::uint8_t event, Deliver deliver,
                   void* user);
    /// Drops a half-received frame (used when a link is reopened).
    void Reset();
    /// Processes one received chunk.
    void Feed(const std::uint8_t* data, std::size_t len);

  private:
    void Emit(const std::uint8_t* data, std::size_t len) const;

    Deliver deliver_ = nullptr;
    void* user_ = nullptr;
    std::uint8_t start_ = 0;
    std::uint8_t end_ = 0;
    std::uint8_t event_ = 0;
    bool inFrame_ = false;
    std::size_t length_ = 0;
    std::uint8_t content_[kMaxContent + 1] = {};
};

}  // namespace engine
