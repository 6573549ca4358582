/// @file remote_setting_block.h
/// @brief The remote-setting block: program side (RemoteSettingBlock) and client side
/// (RemoteSettingClient).
///
/// No lock protects the block; consistency rests on the three-frame rotation: a writer fills
/// a frame other than the current one and only then switches the selector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/remote_setting_records.h"
#include "platform/shared_memory.h"

namespace core {

/// The program's millisecond clock as the block stores it (low 32 bits of platform::NowMs()).
std::int32_t RemoteClockMs();

/// Copies the frame the header selects out of a mapped block.
void ReadCurrentFrame(const void* block, RemoteSettingFrame& out);

/// Copies `count` bytes (at most one frame) into the start of the frame after the current one,
/// then makes that frame current.
void WriteNextFrame(void* block, const void* bytes, std::size_t count);

/// Program side: creates the block while the run loop runs, publishes every tick and takes
/// change requests. Used from the run thread only.
class RemoteSettingBlock {
  public:
    /// `name` is the object name; the default is the name clients know.
    explicit RemoteSettingBlock(std::string name = kRemoteSettingBlockName);
    ~RemoteSettingBlock();
    RemoteSettingBlock(const RemoteSettingBlock&) = delete;
    RemoteSettingBlock& operator=(const RemoteSettingBlock&) = delete;

    /// Creates the block (6296 bytes, zeroed, selector 1, frame length 2096). Fails when a live
    /// block of that name exists (another copy of the program, or a client that created it);
    /// a block left over by a crashed copy is reclaimed by the platform layer.
    bool Open();
    /// Unmaps and removes the block. Safe when not open.
    void Close();
    /// True between a successful Open() and Close().
    bool IsOpen() const { return shm_ != nullptr; }

    /// Copies the current frame; false when not open.
    bool ReadCurrent(RemoteSettingFrame& out) const;
    /// Writes `count` bytes into the next frame and makes it current; false when not open.
    bool WriteNext(const void* bytes, std::size_t count);

    /// Publishes a payload. `full`: a new session (number from the clock, never equal to the
    /// previous session), acknowledge time and change number 0, save request cleared, the whole
    /// payload replaced. Otherwise only the live part (payload bytes 784..2079) is replaced and
    /// the rest of the current frame is kept.
    bool Publish(const RemoteSettingPayload& payload, bool full);

    /// Looks for a new client request: the current frame has the session of the last full
    /// publication and a change number different from the last one seen. `accept` is asked
    /// first; a request it refuses is ignored for good, without acknowledgement. An accepted
    /// request is acknowledged (its first 12 bytes with the acknowledge time written into the next
    /// frame), remembered as seen, and its payload copied to `out`.
    template <typename Accept>
    bool ReceiveChange(RemoteSettingPayload& out, Accept&& accept);

    /// Publishes an all-zero payload with a new session.
    bool Clear();

    /// The object name.
    const std::string& name() const { return name_; }

  private:
    bool PeekChange();
    bool Acknowledge();

    std::string name_;
    std::unique_ptr<platform::SharedMemory> shm_;
    RemoteSettingFrame lastSeen_{};  ///< the frame of the last full publication or accepted change
    RemoteSettingFrame scratch_{};   ///< working copy, kept here so a tick needs no allocation
};

template <typename Accept>
bool RemoteSettingBlock::ReceiveChange(RemoteSettingPayload& out, Accept&& accept) {
    if (!PeekChange())
        return false;
    // The client may write anything into the block: its request is only taken when it passes
    // the caller's checks. A refused one is left unacknowledged and marked as seen, so it is
    // not taken later, once the live publications have rewritten part of its frame.
    if (!accept(static_cast<const RemoteSettingPayload&>(scratch_.payload))) {
        lastSeen_.changeNumber = scratch_.changeNumber;
        return false;
    }
    if (!Acknowledge())
        return false;
    out = scratch_.payload;
    return true;
}

/// Client side: opens the program's block and sends change requests.
class RemoteSettingClient {
  public:
    /// Opens an existing block. Fails when there is none, or it is smaller than the layout or
    /// its header does not carry the frame length 2096.
    static std::unique_ptr<RemoteSettingClient> Open(
        const std::string& name = kRemoteSettingBlockName);

    /// Copies the current frame.
    void ReadCurrent(RemoteSettingFrame& out) const;

    /// Builds a request from `base` (a frame read before): keeps its session, sets a change
    /// number different from base's, puts `request` as payload and writes it by the rotation
    /// rule. Returns the frame as written, to check the acknowledgement against.
    RemoteSettingFrame SendRequest(const RemoteSettingFrame& base,
                                   const RemoteSettingPayload& request);

    /// State of a sent request.
    enum class AckState {
        Pending,       ///< not acknowledged yet
        Acknowledged,  ///< the program accepted it
        Superseded,    ///< a full rewrite happened; rebuild the request from the new frame
    };
    /// Reads the block and tells what became of `sent`.
    AckState CheckAck(const RemoteSettingFrame& sent) const;

  private:
    explicit RemoteSettingClient(std::unique_ptr<platform::SharedMemory> shm)
        : shm_(std::move(shm)) {}
    std::unique_ptr<platform::SharedMemory> shm_;
};

}  // namespace core
