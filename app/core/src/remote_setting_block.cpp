#include "core/remote_setting_block.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/remote_block_copy.h"
#include "platform/clock.h"
#include "platform/users.h"

namespace core {

namespace {

constexpr std::size_t kFrameLengthOffset = offsetof(RemoteSettingBlockLayout, frameLength);
constexpr std::size_t kPadOffset = offsetof(RemoteSettingBlockLayout, pad1);

// The header after the selector: three zero bytes and the frame length, in one write.
bool WriteHeaderTail(const platform::SharedMemory& shm) {
    static_assert(kFrameLengthOffset == kPadOffset + 3);
    unsigned char tail[7] = {0, 0, 0};
    const std::int32_t length = kRemoteFrameLength;
    std::memcpy(tail + 3, &length, sizeof length);
    return shm.WriteAt(kPadOffset, tail, sizeof tail);
}

// Writes `frame` into the slot after the one `selector` chooses, then selects it.
bool WriteFrameAfter(const platform::SharedMemory& shm, std::uint8_t selector,
                     const RemoteSettingFrame& frame) {
    const std::uint8_t next = NextFrameSelector(selector);
    // The selector is the publication point: it changes only once the frame is complete.
    return shm.WriteAt(FrameOffset(next), &frame, sizeof frame) &&
           shm.WriteAt(0, &next, sizeof next);
}

bool IsApplied(std::uint8_t outcome) {
    return outcome == kRemoteApplied || outcome == kRemoteSaving || outcome == kRemoteSaved ||
           outcome == kRemoteSaveFailed;
}

// Holds the frame lock of a block for one read-and-rotate.
class FrameLock {
  public:
    explicit FrameLock(const platform::SharedMemory& shm)
        : shm_(shm), held_(shm.TryLockBytes(kRemoteFrameLockByte, 1)) {}
    ~FrameLock() {
        if (held_)
            shm_.UnlockBytes(kRemoteFrameLockByte, 1);
    }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
    bool held() const { return held_; }

  private:
    const platform::SharedMemory& shm_;
    bool held_;
};

std::string ObjectDescription(const std::string& name) {
    const std::string posix = platform::ShmNameFor(name);
    if (posix.empty())
        return "\"" + name + "\"";
    return "\"" + name + "\" (/dev/shm" + posix + ")";
}

// Why `name` cannot be created (after Create() failed).
std::string CreateFailure(const std::string& name) {
    unsigned owner = 0;
    if (platform::SharedMemory::HeldByOtherUser(name, &owner))
        return "the remote-setting block " + ObjectDescription(name) + " belongs to " +
               platform::DescribeUser(owner);
    if (platform::SharedMemory::Exists(name))
        return "the remote-setting block " + ObjectDescription(name) +
               " already exists and was not left by this program (another copy runs, a client "
               "created it, or another program's file)";
    return "the remote-setting block " + ObjectDescription(name) + " cannot be created";
}

}  // namespace

std::string PerUserBlockName(const std::string& name) {
    return name + "_" + std::to_string(platform::CurrentUserId());
}

std::int32_t RemoteClockMs() {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(platform::NowMs()));
}

bool ReadCurrentFrame(const platform::SharedMemory& shm, RemoteSettingFrame& out) {
    RemoteBlockCopy copy;
    if (!copy.Read(shm))
        return false;
    const RemoteSettingFrame* current = copy.CurrentFrame();
    if (current == nullptr)
        return false;
    out = *current;
    return true;
}

bool WriteNextFrame(const platform::SharedMemory& shm, const RemoteSettingFrame& frame) {
    std::uint8_t sel = 0;
    shm.ReadAt(0, &sel, sizeof sel);  // a block cut below its first byte is written from slot B on
    return WriteFrameAfter(shm, sel, frame);
}

// ---- program side ---------------------------------------------------------------------------

RemoteSettingBlock::RemoteSettingBlock(std::string name)
    : baseName_(std::move(name)), name_(baseName_) {}

RemoteSettingBlock::~RemoteSettingBlock() {
    Close();
}

bool RemoteSettingBlock::Open(std::string* reason) {
    if (shm_) {
        if (reason)
            *reason = "the remote-setting block " + ObjectDescription(name_) + " is already open";
        return false;
    }
    // The name asked for first on every open: once the other user's object is gone, clients
    // that know only that name find the block again.
    name_ = baseName_;
    nameNote_.clear();
    auto shm = platform::SharedMemory::Create(name_, kRemoteBlockSize, false);
    unsigned owner = 0;
    if (!shm && platform::SharedMemory::HeldByOtherUser(baseName_, &owner)) {
        // Anyone may make an object under any name; waiting for another user to remove theirs
        // would leave the rig to them. This user's own name is free of them.
        const std::string perUser = PerUserBlockName(baseName_);
        nameNote_ = "the remote-setting block " + ObjectDescription(baseName_) + " belongs to " +
                    platform::DescribeUser(owner) + "; using " + ObjectDescription(perUser) +
                    " instead";
        shm = platform::SharedMemory::Create(perUser, kRemoteBlockSize, false);
        if (!shm && reason)
            *reason = nameNote_ + ", but " + CreateFailure(perUser);
        if (!shm)
            return false;
        name_ = perUser;
    } else if (!shm) {
        if (reason)
            *reason = CreateFailure(name_);
        return false;
    }
    const std::uint8_t selector = kFrameA;
    if (!WriteHeaderTail(*shm) || !shm->WriteAt(0, &selector, 1)) {
        if (reason)
            *reason = "the remote-setting block " + ObjectDescription(name_) + " cannot be written";
        return false;
    }
    shm_ = std::move(shm);
    image_ = RemoteSettingFrame{};
    repairs_ = 0;
    return true;
}

void RemoteSettingBlock::Close() {
    shm_.reset();
}

bool RemoteSettingBlock::ReadCurrent(RemoteSettingFrame& out) const {
    return shm_ && ReadCurrentFrame(*shm_, out);
}

bool RemoteSettingBlock::RestoreShape() {
    bool repaired = false;
    // One copy of the whole block serves the size check and the header check here and, in
    // WriteImage(), the request check and the choice of the next slot: all of it happens under
    // the frame lock, so nothing that follows the locks changes it in between. A block another
    // program cut or grew is put back to its size and copied again.
    if (!copy_.ReadIfExactSize(*shm_)) {
        if (!shm_->Resize(kRemoteBlockSize))
            return false;
        repaired = true;
        copy_.Read(*shm_);
    }
    if (!copy_.HasHeader())
        return false;
    // Clients find the block by its header: garbage there locks them all out, so it is put
    // right before every publication. (The selector is rewritten by the publication itself.)
    if (!copy_.HeaderIntact()) {
        if (!WriteHeaderTail(*shm_))
            return false;
        repaired = true;
    }
    if (repaired)
        ++repairs_;
    return true;
}

bool RemoteSettingBlock::WriteImage() {
    if (!shm_)
        return false;
    FrameLock lock(*shm_);
    if (!lock.held())
        return false;
    if (!RestoreShape())
        return false;
    // A request that arrived since this tick looked is not overwritten: the next tick takes it.
    const RemoteSettingFrame* current = copy_.CurrentFrame();
    if (current != nullptr && current->session == image_.session &&
        current->changeNumber != image_.changeNumber)
        return false;
    return WriteFrameAfter(*shm_, copy_.selector(), image_);
}

bool RemoteSettingBlock::Publish(const RemoteSettingPayload& payload, bool full) {
    if (!shm_)
        return false;
    image_.payload = payload;
    image_.payload.saveRequest = 0;
    if (full) {
        std::int32_t session = RemoteClockMs();
        // Two full rewrites within one millisecond would keep the session number, and a
        // client request built on the older frame would then be taken as current.
        if (session == image_.session)
            ++session;
        image_.session = session;
        image_.ackTime = 0;
        image_.changeNumber = 0;
        image_.reply = RemoteReply{kRemotePublished, 0, 0};
    }
    return WriteImage();
}

bool RemoteSettingBlock::ReceiveChange(RemoteSettingPayload& out) {
    if (!shm_ || !copy_.Read(*shm_))
        return false;
    const RemoteSettingFrame* current = copy_.CurrentFrame();
    if (current == nullptr || current->session != image_.session ||
        current->changeNumber == image_.changeNumber)
        return false;
    image_.changeNumber = current->changeNumber;
    // Until answered, the image says the request is being looked at (never "waiting": that is
    // what clients write).
    image_.reply = RemoteReply{kRemoteRefused, kRefusedNone, 0};
    out = current->payload;
    return true;
}

void RemoteSettingBlock::Answer(RemoteReply reply) {
    image_.reply = reply;
    if (IsApplied(reply.outcome)) {
        std::int32_t now = RemoteClockMs();
        // 0 means "never acknowledged" to a client; a clock reading of 0 must not look like that.
        if (now == 0)
            now = 1;
        image_.ackTime = now;
    }
}

bool RemoteSettingBlock::UpdateAnswer(std::int32_t session, std::int32_t change,
                                      RemoteReply reply) {
    if (session != image_.session || change != image_.changeNumber)
        return false;
    image_.reply = reply;
    return true;
}

bool RemoteSettingBlock::Clear() {
    static const RemoteSettingPayload kEmpty{};
    return Publish(kEmpty, true);
}

// ---- client side ----------------------------------------------------------------------------

std::unique_ptr<RemoteSettingClient> RemoteSettingClient::Open(const std::string& requested,
                                                               std::string* reason) {
    std::string opened = requested;
    // The program's block, made by this user's program: even root takes no other user's here.
    auto shm = platform::SharedMemory::OpenUnmapped(requested, true);
    if (!shm) {
        // A program of this user that found the name held by another user made its block under
        // the per-user name.
        opened = PerUserBlockName(requested);
        shm = platform::SharedMemory::OpenUnmapped(opened, true);
    }
    if (!shm) {
        if (reason) {
            unsigned owner = 0;
            *reason = platform::SharedMemory::HeldByOtherUser(requested, &owner)
                          ? "the remote-setting block " + ObjectDescription(requested) +
                                " belongs to " + platform::DescribeUser(owner) +
                                " and there is no " + ObjectDescription(opened)
                          : "no remote-setting block " + ObjectDescription(requested) + " nor " +
                                ObjectDescription(opened);
        }
        return nullptr;
    }
    const std::string& name = opened;
    if (shm->CurrentSize() < kRemoteBlockSize) {
        if (reason)
            *reason = "the remote-setting block " + ObjectDescription(name) +
                      " is smaller than its layout";
        return nullptr;
    }
    std::int32_t length = 0;
    if (!shm->ReadAt(kFrameLengthOffset, &length, sizeof length) || length != kRemoteFrameLength) {
        if (reason)
            *reason = "the remote-setting block " + ObjectDescription(name) +
                      " does not carry the frame length 2096";
        return nullptr;
    }
    return std::unique_ptr<RemoteSettingClient>(new RemoteSettingClient(std::move(shm), name));
}

RemoteSettingClient::~RemoteSettingClient() {
    UnlockRequests();
}

bool RemoteSettingClient::ReadCurrent(RemoteSettingFrame& out) const {
    return ReadCurrentFrame(*shm_, out);
}

bool RemoteSettingClient::LockRequests(int timeoutMs) {
    if (requestLocked_)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (shm_->TryLockBytes(kRemoteRequestLockByte, 1)) {
            requestLocked_ = true;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void RemoteSettingClient::UnlockRequests() {
    if (requestLocked_)
        shm_->UnlockBytes(kRemoteRequestLockByte, 1);
    requestLocked_ = false;
}

RemoteSettingFrame RemoteSettingClient::SendRequest(const RemoteSettingFrame& base,
                                                    const RemoteSettingPayload& request) {
    RemoteSettingFrame frame = base;
    frame.changeNumber =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(base.changeNumber) + 1u);
    frame.reply = RemoteReply{kRemoteRequestWaiting, 0, 0};
    frame.payload = request;
    // The program holds the frame lock only for one rotation, so this wait is short; it is
    // bounded all the same.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        FrameLock lock(*shm_);
        if (lock.held()) {
            WriteNextFrame(*shm_, frame);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frame;
}

RemoteSettingClient::AckState RemoteSettingClient::CheckAck(const RemoteSettingFrame& sent,
                                                            RemoteReply* reply) const {
    RemoteSettingFrame now{};
    if (!ReadCurrent(now))
        return AckState::Pending;
    if (now.session != sent.session)
        return AckState::Superseded;
    if (now.changeNumber != sent.changeNumber || now.reply.outcome == kRemoteRequestWaiting)
        return AckState::Pending;
    if (reply)
        *reply = now.reply;
    if (IsApplied(now.reply.outcome))
        return AckState::Acknowledged;
    return AckState::Refused;
}

}  // namespace core
