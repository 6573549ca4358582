/// @file telemetry_block.h
/// @brief The triple-buffered block "$__ORMMAP_MAP_V1__$" that the game-side plug-ins write and
/// the Kart Racing Pro / MX Bikes addon reads: a small header naming the slot written last, then
/// three slots each holding one published record (format version and a whole sample).
///
/// Shared by the Windows plug-ins (32- and 64-bit) and the native reader, so the layout is
/// checked here once for every build.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ormcs/physics_data.h>

namespace ormmap {

/// Name of the block, as a Windows mapping name and (with "/" in front) in /dev/shm.
inline constexpr char kBlockName[] = "$__ORMMAP_MAP_V1__$";
/// Format version every published record carries.
inline constexpr std::int32_t kRecordVersion = 4;
/// The `latest` mask values: one bit per slot.
inline constexpr std::uint8_t kSlotBit[3] = {1, 2, 4};

/// One slot's content (624 bytes, the same in every build).
struct PublishedRecord {
    std::int32_t version;  ///< 0: format version, kRecordVersion
    std::int32_t pad4;     ///< 4: padding, 0
    PhysicsData sample;    ///< 8: the sample, laid out exactly as the addons hand it to the host
};

/// The whole block (1880 bytes).
struct TelemetryBlock {
    std::uint8_t latest;      ///< 0: slot written last (1, 2, 4 = slot 0, 1, 2; 0 = none)
    std::uint8_t pad1[3];     ///< 1: not defined
    std::uint32_t slotSize;   ///< 4: bytes per slot, sizeof(PublishedRecord)
    PublishedRecord slot[3];  ///< 8, 632, 1256
};

inline constexpr std::size_t kRecordBytes = 624;
inline constexpr std::size_t kBlockBytes = 1880;

static_assert(sizeof(PublishedRecord) == kRecordBytes);
static_assert(offsetof(PublishedRecord, version) == 0);
static_assert(offsetof(PublishedRecord, pad4) == 4);
static_assert(offsetof(PublishedRecord, sample) == 8);
static_assert(sizeof(TelemetryBlock) == kBlockBytes);
static_assert(offsetof(TelemetryBlock, latest) == 0);
static_assert(offsetof(TelemetryBlock, slotSize) == 4);
static_assert(offsetof(TelemetryBlock, slot) == 8);

/// Byte offset of slot `index` (0..2) in the block.
constexpr std::size_t SlotOffset(int index) {
    return offsetof(TelemetryBlock, slot) + static_cast<std::size_t>(index) * kRecordBytes;
}
static_assert(SlotOffset(1) == 632 && SlotOffset(2) == 1256);

/// The slot a `latest` mask names: 0, 1 or 2, or -1 for any value other than 1, 2 or 4.
constexpr int SlotNamedBy(std::uint8_t latest) {
    for (int i = 0; i < 3; ++i) {
        if (latest == kSlotBit[i])
            return i;
    }
    return -1;
}

}  // namespace ormmap
