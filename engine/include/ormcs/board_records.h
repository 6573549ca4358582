/// @file board_records.h
/// @brief Records of the controller-board link: what the board answered (`ResponseRecord`),
/// the board identity the control program builds from it (`BoardInfo`), the pieces of one
/// single-actuator command, the 64-byte controller state block, the field-bus slave table and
/// the record of the targets last sent, the board search result entry.
///
/// All of them cross the engine library's exports by pointer, so their layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// Number of firmware version characters a board reports.
inline constexpr int kBoardVersionChars = 3;
/// Entries of the controller state block (axis numbers 1..8).
inline constexpr int kControllerStateEntries = 8;
/// Entries of the sent-target record (axis numbers 1..8).
inline constexpr int kSentTargetAxes = 8;
/// Entries of the field-bus slave table (slaves 0..7).
inline constexpr int kSlaveTableEntries = 8;
/// Largest number of entries of the board search result list.
inline constexpr int kBoardSearchListMax = 32;

/// Identity of the controller board (8 bytes). Also the board record handed to the board search
/// callback (with `valid` = 1). A zeroed record selects the legacy actuator frame.
struct BoardInfo {
    std::int32_t valid;  ///< 0: non-zero when the version below came from the board
    /// 4: the three firmware version characters (ASCII). The protocol compares the first one as
    /// a signed character ('6' or above selects the current frame); plain char is unsigned on
    /// some targets, so compare through `signed char`.
    char version[kBoardVersionChars];
    std::uint8_t pad7;  ///< 7: padding
};

/// What the response parser saw from the board (16 bytes). Flags are sticky until cleared.
struct ResponseRecord {
    std::int32_t ack;                  ///< 0: an ACK (0x06) arrived
    std::int32_t nak;                  ///< 4: a NAK (0x15) arrived
    std::int32_t versionValid;         ///< 8: a version reply ('&' + three characters) arrived
    char version[kBoardVersionChars];  ///< 12: the version characters of that reply
    std::uint8_t pad15;                ///< 15: padding
};

/// Move triple of a single-actuator command (12 bytes): the AMSD speed, accel and slow-down
/// settings of the stage that drives the slot.
struct ActuatorMove {
    std::int32_t speed;  ///< 0: movement speed
    std::int32_t accel;  ///< 4: acceleration
    std::int32_t decel;  ///< 8: deceleration
};

/// Target record of a single-actuator command (16 bytes).
struct ActuatorTarget {
    std::int32_t position;   ///< 0: target position, counts
    std::uint8_t vibration;  ///< 4: lock vibration on (non-zero) / off
    std::uint8_t pad5[3];    ///< 5: padding
    std::int32_t period;     ///< 8: vibration period, ms
    std::int32_t amplitude;  ///< 12: vibration amplitude, counts
};

/// One entry of the controller state block (8 bytes).
struct ControllerStateEntry {
    /// 0: the library leaves it 0; the control program sets it to 1 when it copies the block
    /// into the internal output record.
    std::int32_t present;
    std::int32_t target;  ///< 4: last target position sent to axis number (entry index + 1)
};

/// The 64-byte controller state block returned by `ormcsGetStateControlMiconEX`: entry k holds
/// axis number k + 1 (axes 1-7 are recorded; axis 8 is not).
struct ControllerState {
    ControllerStateEntry axis[kControllerStateEntries];
};

/// One entry of the sent-target record (8 bytes).
struct SentTargetEntry {
    /// 0: 1 when `target` holds the last position the open link took for this axis; 0 when
    /// nothing was sent to the axis since the link was opened.
    std::int32_t known;
    /// 4: that position, counts, as it went into the frame (after the command's clamps, the
    /// lock vibration and, for direct axis commands, the stroke clip).
    std::int32_t target;
};

/// The 64-byte sent-target record returned by `ormcsGetSentTargetsControlMiconEX`: entry k
/// holds axis number k + 1, for all eight axes. Unlike the controller state block it counts
/// only frames the link really took (a serial or TCP write that succeeded, a field-bus move),
/// from every command that sends them.
struct SentTargets {
    SentTargetEntry axis[kSentTargetAxes];
};

/// One entry of the field-bus slave table (20 bytes, five int32).
struct SlaveStateEntry {
    /// 0: left alone by the library; the control program sets it to 1 when it copies the
    /// table into the internal output record.
    std::int32_t present;
    std::int32_t state;  ///< 4: slave state reported by the driver
    std::int32_t flagC;  ///< 8: Motionnet: third value of the slave state non-zero (0/1)
    std::int32_t flagB;  ///< 12: Motionnet: second value non-zero (0/1); EtherCAT: 0
    std::int32_t flagD;  ///< 16: Motionnet: fourth value non-zero (0/1); EtherCAT: 0
};

/// The field-bus slave table (160 bytes): entry i for slave i.
struct SlaveTable {
    SlaveStateEntry slave[kSlaveTableEntries];
};

/// One entry of the board search result list (16 bytes).
struct BoardSearchEntry {
    std::uint32_t ipv4;  ///< 0: sender address, first octet in the most significant byte
    /// 4: `valid` = 1 and the three version characters, followed by a zero byte.
    BoardInfo board;
    std::int32_t tcpPort;  ///< 12: TCP port the board listens on
};

// ---- layout checks --------------------------------------------------------------------------

static_assert(sizeof(BoardInfo) == 8);
static_assert(offsetof(BoardInfo, valid) == 0);
static_assert(offsetof(BoardInfo, version) == 4);

static_assert(sizeof(ResponseRecord) == 16);
static_assert(offsetof(ResponseRecord, ack) == 0);
static_assert(offsetof(ResponseRecord, nak) == 4);
static_assert(offsetof(ResponseRecord, versionValid) == 8);
static_assert(offsetof(ResponseRecord, version) == 12);

static_assert(sizeof(ActuatorMove) == 12);
static_assert(offsetof(ActuatorMove, speed) == 0);
static_assert(offsetof(ActuatorMove, accel) == 4);
static_assert(offsetof(ActuatorMove, decel) == 8);

static_assert(sizeof(ActuatorTarget) == 16);
static_assert(offsetof(ActuatorTarget, position) == 0);
static_assert(offsetof(ActuatorTarget, vibration) == 4);
static_assert(offsetof(ActuatorTarget, period) == 8);
static_assert(offsetof(ActuatorTarget, amplitude) == 12);

static_assert(sizeof(ControllerStateEntry) == 8);
static_assert(offsetof(ControllerStateEntry, present) == 0);
static_assert(offsetof(ControllerStateEntry, target) == 4);
static_assert(sizeof(ControllerState) == 64);

static_assert(sizeof(SentTargetEntry) == 8);
static_assert(offsetof(SentTargetEntry, known) == 0);
static_assert(offsetof(SentTargetEntry, target) == 4);
static_assert(sizeof(SentTargets) == 64);

static_assert(sizeof(SlaveStateEntry) == 20);
static_assert(offsetof(SlaveStateEntry, present) == 0);
static_assert(offsetof(SlaveStateEntry, state) == 4);
static_assert(offsetof(SlaveStateEntry, flagC) == 8);
static_assert(offsetof(SlaveStateEntry, flagB) == 12);
static_assert(offsetof(SlaveStateEntry, flagD) == 16);
static_assert(sizeof(SlaveTable) == 160);

static_assert(sizeof(BoardSearchEntry) == 16);
static_assert(offsetof(BoardSearchEntry, ipv4) == 0);
static_assert(offsetof(BoardSearchEntry, board) == 4);
static_assert(offsetof(BoardSearchEntry, board) + offsetof(BoardInfo, version) == 8);
static_assert(offsetof(BoardSearchEntry, tcpPort) == 12);

static_assert(std::is_standard_layout_v<BoardInfo> && std::is_trivially_copyable_v<BoardInfo>);
static_assert(std::is_standard_layout_v<ResponseRecord> &&
              std::is_trivially_copyable_v<ResponseRecord>);
static_assert(std::is_standard_layout_v<ActuatorMove> &&
              std::is_trivially_copyable_v<ActuatorMove>);
static_assert(std::is_standard_layout_v<ActuatorTarget> &&
              std::is_trivially_copyable_v<ActuatorTarget>);
static_assert(std::is_standard_layout_v<ControllerState> &&
              std::is_trivially_copyable_v<ControllerState>);
static_assert(std::is_standard_layout_v<SentTargets> && std::is_trivially_copyable_v<SentTargets>);
static_assert(std::is_standard_layout_v<SlaveTable> && std::is_trivially_copyable_v<SlaveTable>);
static_assert(std::is_standard_layout_v<BoardSearchEntry> &&
              std::is_trivially_copyable_v<BoardSearchEntry>);
