/// @file remote_setting_records.h
/// @brief Byte layout of the remote-setting block `Local\mmap_remote_motion_setting_v3`.
///
/// The block is shared with outside remote-setting clients, so its layout is fixed: a small
/// header and three 2096-byte frames that writers rotate through (see RemoteSettingBlock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <ormcs/physics_data.h>
#include <ormcs/setting_data.h>
#include <ormcs/vehicle_info.h>

namespace core {

/// Name of the block as other programs know it.
inline constexpr const char* kRemoteSettingBlockName = "Local\\mmap_remote_motion_setting_v3";

/// Selector values of the header: which frame is current.
inline constexpr std::uint8_t kFrameA = 1;
inline constexpr std::uint8_t kFrameB = 2;
inline constexpr std::uint8_t kFrameC = 4;

/// What the program publishes and what a client requests (2080 bytes).
struct RemoteSettingPayload {
    char16_t gameKey[kGameKeyChars];  ///< 0: key of the running game; a client echoes it
    std::int32_t userMotionIndex;     ///< 520: -1 game's own settings, else user-motion index
    std::int32_t saveRequest;         ///< 524: nonzero: store and save the three groups
    BodySetting body;                 ///< 528: body group in use / requested
    ChairSetting chair;               ///< 584: seat group in use / requested
    BodyBaseSetting bodyBase;         ///< 664: base group in use / requested
    VehicleStatus vehicleStatus;      ///< 784: last 256 bytes of the current sample
    MotionBlock motion;               ///< 1040: first 360 bytes of the current sample
    double slipAngle;                 ///< 1400: slip angle returned by the cueing step
    GameSetting game;                 ///< 1408: soft settings; a client may change GAME_D_TIME
};

/// What became of the last request (RemoteReply::outcome).
enum RemoteOutcome : std::uint8_t {
    kRemoteRequestWaiting = 0,  ///< written by a client: a request the program has not answered
    kRemotePublished = 1,       ///< the program's frame; no request answered in this session
    kRemoteApplied = 2,         ///< applied; nothing to save
    kRemoteSaving = 3,          ///< applied; the save runs
    kRemoteSaved = 4,           ///< applied and saved
    kRemoteSaveFailed = 5,      ///< applied, but the save failed (detail: RemoteSaveFailure)
    kRemoteRefused = 6,         ///< not taken (detail: RemoteRefusal)
    kRemoteApplyFailed = 7,     ///< the engine refused the groups; nothing changed
};

/// Why a request was refused (RemoteReply::detail with kRemoteRefused).
enum RemoteRefusal : std::uint8_t {
    kRefusedNone = 0,
    kRefusedGameKey = 1,      ///< the game key is not the game being served
    kRefusedUserMotion = 2,   ///< the user-motion index names no user motion
    kRefusedDrivingTime = 3,  ///< GAME_D_TIME outside 0..1000 (field: its payload offset)
    kRefusedMotionValue = 4,  ///< a motion field outside the dialog's range (field: offset)
};

/// Which save failed (RemoteReply::detail with kRemoteSaveFailed).
enum RemoteSaveFailure : std::uint8_t {
    kSaveFailedGame = 1,        ///< the game's section of the settings file
    kSaveFailedUserMotion = 2,  ///< the user-motion file
    kSaveFailedQueueFull = 3,   ///< too many saves waiting; not attempted
};

/// The program's answer to the request whose change number the frame carries. It sits in the
/// frame word the block keeps free for this; older clients copy it along unread.
struct RemoteReply {
    std::uint8_t outcome;  ///< RemoteOutcome
    std::uint8_t detail;   ///< RemoteRefusal or RemoteSaveFailure
    std::uint16_t field;   ///< payload offset of the refused field, 0 when none
};

/// One frame: header words and the payload (2096 bytes).
struct RemoteSettingFrame {
    std::int32_t session;          ///< 0: program clock at the last full rewrite
    std::int32_t ackTime;          ///< 4: program clock when the last change was accepted
    std::int32_t changeNumber;     ///< 8: a client changes it to announce a request
    RemoteReply reply;             ///< 12: the answer to `changeNumber`; clients write 0s
    RemoteSettingPayload payload;  ///< 16
};

/// The whole block (6296 bytes).
struct RemoteSettingBlockLayout {
    std::uint8_t selector;        ///< 0: 1 frame A, 2 frame B, 4 frame C; 0 before the first write
    std::uint8_t pad1[3];         ///< 1: zero; bytes 1 and 2 double as lock ranges (below)
    std::int32_t frameLength;     ///< 4: 2096
    RemoteSettingFrame frame[3];  ///< 8, 2104, 4200: frames A, B, C
};

/// Bytes of a frame, as written into the header.
inline constexpr std::int32_t kRemoteFrameLength = 2096;
/// Bytes of the block.
inline constexpr std::size_t kRemoteBlockSize = 6296;
/// First payload byte of the live part (vehicle status .. game setting).
inline constexpr std::size_t kRemoteLiveOffset = 784;
/// Advisory byte locks (never data): a client holds the request lock from reading the frame
/// it builds on until its request is answered, so two clients never write over each other's
/// request; the frame lock is held by any writer (the program too) for one read-and-rotate,
/// so a publication and a request never fill the same frame. The program only ever tries the
/// frame lock and skips a publication while a client holds it.
inline constexpr std::size_t kRemoteRequestLockByte = 1;
inline constexpr std::size_t kRemoteFrameLockByte = 2;

static_assert(sizeof(RemoteSettingPayload) == 2080);
static_assert(offsetof(RemoteSettingPayload, gameKey) == 0);
static_assert(offsetof(RemoteSettingPayload, userMotionIndex) == 520);
static_assert(offsetof(RemoteSettingPayload, saveRequest) == 524);
static_assert(offsetof(RemoteSettingPayload, body) == 528);
static_assert(offsetof(RemoteSettingPayload, chair) == 584);
static_assert(offsetof(RemoteSettingPayload, bodyBase) == 664);
static_assert(offsetof(RemoteSettingPayload, vehicleStatus) == kRemoteLiveOffset);
static_assert(offsetof(RemoteSettingPayload, motion) == 1040);
static_assert(offsetof(RemoteSettingPayload, slipAngle) == 1400);
static_assert(offsetof(RemoteSettingPayload, game) == 1408);
static_assert(offsetof(RemoteSettingPayload, game) + offsetof(GameSetting, GAME_D_TIME) == 2076);

static_assert(sizeof(RemoteSettingFrame) == kRemoteFrameLength);
static_assert(offsetof(RemoteSettingFrame, session) == 0);
static_assert(offsetof(RemoteSettingFrame, ackTime) == 4);
static_assert(offsetof(RemoteSettingFrame, changeNumber) == 8);
static_assert(offsetof(RemoteSettingFrame, reply) == 12);
static_assert(sizeof(RemoteReply) == 4);
static_assert(offsetof(RemoteReply, outcome) == 0);
static_assert(offsetof(RemoteReply, detail) == 1);
static_assert(offsetof(RemoteReply, field) == 2);
static_assert(offsetof(RemoteSettingFrame, payload) == 16);

static_assert(sizeof(RemoteSettingBlockLayout) == kRemoteBlockSize);
static_assert(offsetof(RemoteSettingBlockLayout, selector) == 0);
static_assert(offsetof(RemoteSettingBlockLayout, frameLength) == 4);
static_assert(kRemoteRequestLockByte >= offsetof(RemoteSettingBlockLayout, pad1) &&
              kRemoteFrameLockByte < offsetof(RemoteSettingBlockLayout, frameLength));
static_assert(offsetof(RemoteSettingBlockLayout, frame) == 8);
static_assert(offsetof(RemoteSettingBlockLayout, frame) + sizeof(RemoteSettingFrame) == 2104);
static_assert(offsetof(RemoteSettingBlockLayout, frame) + 2 * sizeof(RemoteSettingFrame) == 4200);

static_assert(std::is_trivially_copyable_v<RemoteSettingPayload>);
static_assert(std::is_trivially_copyable_v<RemoteSettingFrame>);
static_assert(std::is_trivially_copyable_v<RemoteSettingBlockLayout>);

/// Byte offset of the frame chosen by a selector value, by the reader's rule: bit 0 frame A,
/// else bit 1 frame B, else bit 2 frame C, else frame A.
constexpr std::size_t CurrentFrameOffset(std::uint8_t selector) {
    const std::size_t a = offsetof(RemoteSettingBlockLayout, frame);
    if (selector & kFrameA)
        return a;
    if (selector & kFrameB)
        return a + sizeof(RemoteSettingFrame);
    if (selector & kFrameC)
        return a + 2 * sizeof(RemoteSettingFrame);
    return a;
}

/// Selector of the frame a writer fills next: B after A, C after B, A after C; B when no frame
/// was written yet (and for any other value, which a well-behaved writer never leaves).
constexpr std::uint8_t NextFrameSelector(std::uint8_t selector) {
    if (selector & kFrameA)
        return kFrameB;
    if (selector & kFrameB)
        return kFrameC;
    if (selector & kFrameC)
        return kFrameA;
    return kFrameB;
}

/// Byte offset of the frame with the given single-bit selector.
constexpr std::size_t FrameOffset(std::uint8_t selector) {
    return CurrentFrameOffset(selector);
}

}  // namespace core
