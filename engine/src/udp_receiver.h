#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/socket.h"

/// Datagram receiver of the board discovery: reassembles STX ... ETX frames per sender, since
/// several boards may answer at once and a frame may in principle span datagrams.
namespace engine {

/// Per-sender frame assembly over received datagrams (no I/O; fed by UdpReceiver and the fuzzer).
class UdpFrameAssembler {
  public:
    /// Receives one complete frame content; `content` is valid only during the call.
    using Deliver = void (*)(void* user, std::uint32_t senderHostOrder, const std::uint8_t* content,
                             std::size_t length);

    /// Number of senders that can be in the middle of a frame at once.
    static constexpr int kSlots = 256;
    /// Largest frame content kept; further bytes of a longer frame are dropped.
    static constexpr std::size_t kMaxContent = 256;

    /// Framing bytes (both 0: every datagram is delivered whole) and the delivery function.
    UdpFrameAssembler(std::uint8_t start, std::uint8_t end, Deliver deliver, void* user);

    /// Processes one datagram from `senderHostOrder`. False when every slot is taken by other
    /// senders in mid-frame (the datagram is dropped).
    bool Feed(std::uint32_t senderHostOrder, const std::uint8_t* data, std::size_t length);

    /// Number of slots currently held by senders in mid-frame.
    int SlotsInUse() const;

  private:
    struct Slot {
        bool inUse = false;
        bool inFrame = false;
        std::uint32_t sender = 0;
        std::size_t length = 0;
        std::uint8_t content[kMaxContent] = {};
    };

    Slot* FindOrTakeSlot(std::uint32_t sender);

    std::uint8_t start_;
    std::uint8_t end_;
    Deliver deliver_;
    void* user_;
    std::unique_ptr<Slot[]> slots_;
};

/// A broadcast-enabled UDP socket with a frame assembler: the receiver both the board search
/// thread and the TCP-setting exchange use.
class UdpReceiver {
  public:
    /// Largest datagram read per poll; a longer one is cut to this length.
    static constexpr std::size_t kMaxDatagram = 128;

    UdpReceiver(platform::Socket socket, UdpFrameAssembler::Deliver deliver, void* user);

    /// Makes a broadcast-enabled UDP socket; invalid on failure or when the socket library is
    /// not started.
    static platform::Socket MakeBroadcastSocket();

    /// Sends `data` whole to the broadcast address at `port`. True when every byte went out.
    bool Broadcast(const std::uint8_t* data, std::size_t length, int port);

    /// Takes one waiting datagram without blocking and feeds it to the assembler. 1 when a
    /// datagram was processed; 0 when none waited, on a receive error, or when it had to be
    /// dropped for want of a free sender slot.
    int Poll();

    platform::Socket& socket() { return socket_; }

  private:
    platform::Socket socket_;
    UdpFrameAssembler assembler_;
};

}  // namespace engine
