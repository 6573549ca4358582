/*
 * Reassembles STX/ETX frames out of datagrams, keeping separate partial-frame state for each
 * sender, and wraps this around a broadcast UDP socket. UdpReceiver::Poll reads one datagram and
 * hands it to UdpFrameAssembler::Feed. Feed finds or takes the sender's slot, walks the bytes, and
 * calls the delivery function once for each completed frame. A slot is released as soon as its
 * sender is no longer in mid-frame.
 */
#include "udp_receiver.h"

#include <cstring>

namespace engine {

UdpFrameAssembler::UdpFrameAssembler(std::uint8_t start, std::uint8_t end, Deliver deliver,
                                     void* user)
    : start_(start), end_(end), deliver_(deliver), user_(user), slots_(new Slot[kSlots]) {}

// Linear scan: a slot already held by this sender wins, else the first free one is claimed and
// reset. Returns null when all 256 are held by other senders.
UdpFrameAssembler::Slot* UdpFrameAssembler::FindOrTakeSlot(std::uint32_t sender) {
    Slot* free = nullptr;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots_[i];
        if (s.inUse && s.sender == sender) {
            return &s;
        }
        if (!s.inUse && free == nullptr) {
            free = &s;
        }
    }
    if (free != nullptr) {
        free->inUse = true;
        free->sender = sender;
        free->inFrame = false;
        free->length = 0;
    }
    return free;
}

bool UdpFrameAssembler::Feed(std::uint32_t sender, const std::uint8_t* data, std::size_t length) {
    // With no framing bytes set, the datagram is delivered whole and no slot is used.
    if (start_ == 0 || end_ == 0) {
        if (deliver_ != nullptr) {
            deliver_(user_, sender, data, length);
        }
        return true;
    }
    Slot* slot = FindOrTakeSlot(sender);
    if (slot == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = data[i];
        // A start byte restarts the frame even in mid-frame and discards the partial content, so
        // 02 41 02 42 03 delivers the single byte 0x42.
        if (b == start_) {
            slot->inFrame = true;
            slot->length = 0;
            std::memset(slot->content, 0, sizeof slot->content);
        } else if (b == end_ && slot->inFrame) {
            if (deliver_ != nullptr) {
                deliver_(user_, sender, slot->content, slot->length);
            }
            slot->inFrame = false;
        } else if (slot->inFrame && slot->length < kMaxContent) {
            slot->content[slot->length++] = b;
        }
    }
    // Only a sender in mid-frame keeps its slot, so a flood of finished (or frameless)
    // datagrams cannot use the table up.
    if (!slot->inFrame) {
        slot->inUse = false;
        slot->length = 0;
    }
    return true;
}

int UdpFrameAssembler::SlotsInUse() const {
    int n = 0;
    for (int i = 0; i < kSlots; ++i) {
        n += slots_[i].inUse ? 1 : 0;
    }
    return n;
}

UdpReceiver::UdpReceiver(platform::Socket socket, UdpFrameAssembler::Deliver deliver, void* user)
    : socket_(std::move(socket)), assembler_(0x02, 0x03, deliver, user) {}

platform::Socket UdpReceiver::MakeBroadcastSocket() {
    if (!platform::SocketsStarted()) {
        return {};
    }
    platform::Socket s = platform::Socket::Udp();
    if (!s.valid() || !s.SetBroadcast(true)) {
        return {};
    }
    return s;
}

bool UdpReceiver::Broadcast(const std::uint8_t* data, std::size_t length, int port) {
    if (!platform::SocketsStarted() || !socket_.valid()) {
        return false;
    }
    const int n = socket_.SendTo(data, length, platform::BroadcastAddress(),
                                 static_cast<std::uint16_t>(port));
    return n == static_cast<int>(length);
}

int UdpReceiver::Poll() {
    if (!socket_.valid()) {
        return 0;
    }
    std::uint8_t buffer[kMaxDatagram];
    in_addr_t from = 0;
    const int n = socket_.ReceiveFrom(buffer, sizeof buffer, &from);
    // An empty socket and a receive error both count as no datagram.
    if (n <= 0) {
        return 0;
    }
    return assembler_.Feed(from, buffer, static_cast<std::size_t>(n)) ? 1 : 0;
}

}  // namespace engine
