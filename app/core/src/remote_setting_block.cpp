#include "core/remote_setting_block.h"

#include <atomic>
#include <cstring>

#include "platform/clock.h"

namespace core {

namespace {

unsigned char* Bytes(void* p) {
    return static_cast<unsigned char*>(p);
}
const unsigned char* Bytes(const void* p) {
    return static_cast<const unsigned char*>(p);
}

// The selector byte is the publication point of a frame: the frame's bytes must be visible
// before the new selector is, for readers in other processes too.
std::uint8_t LoadSelector(const void* block) {
    std::atomic_thread_fence(std::memory_order_acquire);
    return *static_cast<const volatile std::uint8_t*>(block);
}
void StoreSelector(void* block, std::uint8_t value) {
    std::atomic_thread_fence(std::memory_order_release);
    *static_cast<volatile std::uint8_t*>(block) = value;
}

}  // namespace

std::int32_t RemoteClockMs() {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(platform::NowMs()));
}

void ReadCurrentFrame(const void* block, RemoteSettingFrame& out) {
    const std::uint8_t sel = LoadSelector(block);
    std::memcpy(&out, Bytes(block) + CurrentFrameOffset(sel), sizeof out);
    std::atomic_thread_fence(std::memory_order_acquire);
}

void WriteNextFrame(void* block, const void* bytes, std::size_t count) {
    if (count > sizeof(RemoteSettingFrame))
        count = sizeof(RemoteSettingFrame);
    const std::uint8_t next = NextFrameSelector(LoadSelector(block));
    std::memcpy(Bytes(block) + FrameOffset(next), bytes, count);
    StoreSelector(block, next);
}

RemoteSettingBlock::RemoteSettingBlock(std::string name) : name_(std::move(name)) {}

RemoteSettingBlock::~RemoteSettingBlock() {
    Close();
}

bool RemoteSettingBlock::Open() {
    if (shm_)
        return false;
    auto shm = platform::SharedMemory::Create(name_, kRemoteBlockSize);
    if (!shm || shm->size() < kRemoteBlockSize)
        return false;
    std::memset(shm->data(), 0, kRemoteBlockSize);
    RemoteSettingBlockLayout header{};
    header.frameLength = kRemoteFrameLength;
    std::memcpy(Bytes(shm->data()) + offsetof(RemoteSettingBlockLayout, frameLength),
                &header.frameLength, sizeof header.frameLength);
    StoreSelector(shm->data(), kFrameA);
    shm_ = std::move(shm);
    lastSeen_ = RemoteSettingFrame{};
    return true;
}

void RemoteSettingBlock::Close() {
    shm_.reset();
}

bool RemoteSettingBlock::ReadCurrent(RemoteSettingFrame& out) const {
    if (!shm_)
        return false;
    ReadCurrentFrame(shm_->data(), out);
    return true;
}

bool RemoteSettingBlock::WriteNext(const void* bytes, std::size_t count) {
    if (!shm_)
        return false;
    WriteNextFrame(shm_->data(), bytes, count);
    return true;
}

bool RemoteSettingBlock::Publish(const RemoteSettingPayload& payload, bool full) {
    if (!ReadCurrent(scratch_))
        return false;
    if (full) {
        scratch_.payload = payload;
        scratch_.payload.saveRequest = 0;
        std::int32_t session = RemoteClockMs();
        // Two full rewrites within one millisecond would keep the session number, and a
        // client request built on the older frame would then be taken as current.
        if (session == lastSeen_.session)
            ++session;
        scratch_.session = session;
        scratch_.ackTime = 0;
        scratch_.changeNumber = 0;
    } else {
        std::memcpy(Bytes(&scratch_.payload) + kRemoteLiveOffset,
                    Bytes(&payload) + kRemoteLiveOffset,
                    sizeof(RemoteSettingPayload) - kRemoteLiveOffset);
    }
    WriteNext(&scratch_, sizeof scratch_);
    if (full)
        lastSeen_ = scratch_;
    return true;
}

bool RemoteSettingBlock::PeekChange() {
    if (!ReadCurrent(scratch_))
        return false;
    return scratch_.session == lastSeen_.session && scratch_.changeNumber != lastSeen_.changeNumber;
}

bool RemoteSettingBlock::Acknowledge() {
    std::int32_t now = RemoteClockMs();
    // 0 means "never acknowledged" to a client; a clock reading of 0 must not look like that.
    if (now == 0)
        now = 1;
    scratch_.ackTime = now;
    if (!WriteNext(&scratch_, kRemoteAckBytes))
        return false;
    lastSeen_ = scratch_;
    return true;
}

bool RemoteSettingBlock::Clear() {
    static const RemoteSettingPayload kEmpty{};
    return Publish(kEmpty, true);
}

std::unique_ptr<RemoteSettingClient> RemoteSettingClient::Open(const std::string& name) {
    auto shm = platform::SharedMemory::Open(name, true);
    if (!shm || shm->size() < kRemoteBlockSize)
        return nullptr;
    std::int32_t length = 0;
    std::memcpy(&length, Bytes(shm->data()) + offsetof(RemoteSettingBlockLayout, frameLength),
                sizeof length);
    if (length != kRemoteFrameLength)
        return nullptr;
    return std::unique_ptr<RemoteSettingClient>(new RemoteSettingClient(std::move(shm)));
}

void RemoteSettingClient::ReadCurrent(RemoteSettingFrame& out) const {
    ReadCurrentFrame(shm_->data(), out);
}

RemoteSettingFrame RemoteSettingClient::SendRequest(const RemoteSettingFrame& base,
                                                    const RemoteSettingPayload& request) {
    RemoteSettingFrame frame = base;
    frame.changeNumber =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(base.changeNumber) + 1u);
    frame.payload = request;
    WriteNextFrame(shm_->data(), &frame, sizeof frame);
    return frame;
}

RemoteSettingClient::AckState RemoteSettingClient::CheckAck(const RemoteSettingFrame& sent) const {
    RemoteSettingFrame now{};
    ReadCurrent(now);
    if (now.session != sent.session)
        return AckState::Superseded;
    if (now.changeNumber == sent.changeNumber && now.ackTime != sent.ackTime) {
        return AckState::Acknowledged;
    }
    return AckState::Pending;
}

}  // namespace core
