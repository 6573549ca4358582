/// @file remote_setting_block.h
/// @brief The remote-setting block: program side (RemoteSettingBlock) and client side
/// (RemoteSettingClient).
///
/// Frames rotate through three slots: a writer fills a slot other than the current one and only
/// then switches the selector, so a reader always copies a complete frame. Writers that know
/// the advisory byte locks of remote_setting_records.h also never overwrite each other: clients
/// hold the request lock until their request is answered, and every read-and-rotate holds the
/// frame lock. The block is outside input: both sides read and write it through the descriptor
/// (never a mapping), so a block another program truncates cannot fault them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/remote_block_copy.h"
#include "core/remote_setting_records.h"
#include "platform/shared_memory.h"

namespace core {

/// The program's millisecond clock as the block stores it (low 32 bits of platform::NowMs()).
std::int32_t RemoteClockMs();

/// Copies the frame the header selects. False when the object ends before that frame.
bool ReadCurrentFrame(const platform::SharedMemory& shm, RemoteSettingFrame& out);

/// Writes `frame` into the slot after the current one, then selects it. False on a write error.
/// The caller holds the frame lock.
bool WriteNextFrame(const platform::SharedMemory& shm, const RemoteSettingFrame& frame);

/// The name this user's program falls back to when another user holds `name`: `name` plus
/// "_<uid>" (the effective user id). Clients look there when `name` is absent or another
/// user's.
std::string PerUserBlockName(const std::string& name);

/// Program side: creates the block while the run loop runs, publishes every tick and takes
/// change requests. Used from the run thread only.
///
/// The program keeps its own image of the frame and always writes the whole image: what a
/// client wrote (a refused value, say) never survives into the next publication, and the
/// block shows the groups actually applied.
class RemoteSettingBlock {
  public:
    /// `name` is the object name; the default is the name clients know.
    explicit RemoteSettingBlock(std::string name = kRemoteSettingBlockName);
    ~RemoteSettingBlock();
    RemoteSettingBlock(const RemoteSettingBlock&) = delete;
    RemoteSettingBlock& operator=(const RemoteSettingBlock&) = delete;

    /// Creates the block (6296 bytes, zeroed, selector 1, frame length 2096). Fails when a live
    /// block or any other object of that name exists (another copy of the program, a client
    /// that created it, a file of this user's other programs); `reason` then names the object.
    /// A block left over by a crashed copy is reclaimed by the platform layer. When another
    /// user holds the name, the block is made under PerUserBlockName() instead (name() tells
    /// which) and nameNote() says so, naming that user: nobody else can keep the run loop
    /// from starting by taking the name first.
    bool Open(std::string* reason = nullptr);
    /// After Open(): why the block is not under the name asked for, or empty.
    const std::string& nameNote() const { return nameNote_; }
    /// Removes the block. Safe when not open.
    void Close();
    /// True between a successful Open() and Close().
    bool IsOpen() const { return shm_ != nullptr; }

    /// Copies the current frame; false when not open or the object is too short.
    bool ReadCurrent(RemoteSettingFrame& out) const;

    /// Publishes a payload: the whole payload becomes the image's payload (save request
    /// cleared). `full` starts a new session (number from the clock, never equal to the
    /// previous one) with acknowledge time and change number 0. The image is written unless a
    /// client holds the frame lock or a request waits in the current frame (it is taken on the
    /// next tick and the image written then); false when nothing was written.
    /// A truncated block is restored to its size and a damaged header rewritten first.
    bool Publish(const RemoteSettingPayload& payload, bool full);

    /// Looks for a new client request: the current frame has the image's session and a change
    /// number other than the last one answered. Copies its payload to `out` and makes its
    /// change number the image's; the caller then answers it with Answer().
    bool ReceiveChange(RemoteSettingPayload& out);
    /// The answer to the request last received, written with the next publication. An applied
    /// one (outcome Applied, Saving, Saved or SaveFailed) gets the acknowledge time.
    void Answer(RemoteReply reply);
    /// Replaces the answer to request `change` when it is still the last one received in this
    /// session (a save finished); false otherwise.
    bool UpdateAnswer(std::int32_t session, std::int32_t change, RemoteReply reply);
    /// Session and change number of the image (the request last received).
    std::int32_t session() const { return image_.session; }
    std::int32_t changeNumber() const { return image_.changeNumber; }

    /// Publishes an all-zero payload with a new session.
    bool Clear();

    /// How often a write found the block shrunk or its header damaged and restored it.
    int repairs() const { return repairs_; }

    /// The object name in use (after Open(): the per-user one when it fell back to that).
    const std::string& name() const { return name_; }

  private:
    bool WriteImage();
    bool RestoreShape();

    std::string baseName_;  ///< the name asked for
    std::string name_;
    std::string nameNote_;
    std::unique_ptr<platform::SharedMemory> shm_;
    RemoteSettingFrame image_{};  ///< what the program publishes
    RemoteBlockCopy copy_;  ///< the block as last read, kept here so a tick needs no allocation
    int repairs_ = 0;
};

/// Client side: opens the program's block and sends change requests.
class RemoteSettingClient {
  public:
    /// Opens an existing block: `name`, or PerUserBlockName(name) when `name` is absent or
    /// another user's (a program of this user made its block there). Fails when neither is a
    /// block of this user's, or it is smaller than the layout or its header does not carry the
    /// frame length 2096; `reason` then says which.
    static std::unique_ptr<RemoteSettingClient> Open(
        const std::string& name = kRemoteSettingBlockName, std::string* reason = nullptr);

    /// Copies the current frame; false when the block is too short to hold it.
    bool ReadCurrent(RemoteSettingFrame& out) const;

    /// Takes the request lock, waiting up to `timeoutMs`: while it is held no other client
    /// that follows these rules writes a request. Released by UnlockRequests() or on
    /// destruction (also when the process dies).
    bool LockRequests(int timeoutMs);
    void UnlockRequests();

    /// Builds a request from `base` (a frame read before): keeps its session, sets a change
    /// number different from base's, marks it as waiting, puts `request` as payload and writes
    /// it by the rotation rule under the frame lock. Returns the frame as written, to check
    /// the answer against.
    RemoteSettingFrame SendRequest(const RemoteSettingFrame& base,
                                   const RemoteSettingPayload& request);

    /// State of a sent request.
    enum class AckState {
        Pending,       ///< not answered yet
        Acknowledged,  ///< the program applied it (the reply tells whether a save followed)
        Refused,       ///< the program did not take it (the reply tells why)
        Superseded,    ///< a full rewrite happened; rebuild the request from the new frame
    };
    /// Reads the block and tells what became of `sent`; `reply` receives the program's answer.
    AckState CheckAck(const RemoteSettingFrame& sent, RemoteReply* reply = nullptr) const;

    /// The name of the block opened.
    const std::string& name() const { return name_; }

    ~RemoteSettingClient();
    RemoteSettingClient(const RemoteSettingClient&) = delete;
    RemoteSettingClient& operator=(const RemoteSettingClient&) = delete;

  private:
    RemoteSettingClient(std::unique_ptr<platform::SharedMemory> shm, std::string name)
        : shm_(std::move(shm)), name_(std::move(name)) {}
    std::unique_ptr<platform::SharedMemory> shm_;
    std::string name_;
    bool requestLocked_ = false;
};

}  // namespace core
