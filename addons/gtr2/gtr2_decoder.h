/// @file gtr2_decoder.h
/// @brief GTR2's two telemetry sources: the shared-memory block a game-side plug-in writes for
/// the Steam edition, and the retail game's own memory at fixed addresses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <ormcs/physics_data.h>

#include "byte_reader.h"

namespace addon::gtr2 {

// ---- shared-memory source ---------------------------------------------------------------

/// Name of the block the plug-in publishes.
inline constexpr std::string_view kSharedMemoryName = "$__ORMMAP_MAP__$";
/// The block: int32 format version, 4 bytes padding, a whole sample at 8.
inline constexpr std::size_t kBlockBytes = 8 + sizeof(PhysicsData);
/// The only format version the adapter reads.
inline constexpr std::int32_t kBlockVersion = 3;

/// Copies the block's embedded sample into `out` (cleared by the caller) from `localVelX` to
/// `runningTime`, with `boost` set to -1.0. False for a block shorter than #kBlockBytes, another
/// format version, or values that do not make a finite sample.
bool DecodeBlock(ByteView block, PhysicsData& out);

// ---- process-memory source --------------------------------------------------------------

/// Where the retail game keeps its version text, and how long it is.
inline constexpr std::uint64_t kVersionTextAddress = 0xFBF47B;
inline constexpr std::size_t kVersionTextBytes = 20;
/// Length of the driver-name field read from each vehicle record.
inline constexpr std::size_t kNameBytes = 256;
/// How many vehicle records are searched for the player's name.
inline constexpr int kMaxVehicles = 40;
/// Number of telemetry addresses in an address table.
inline constexpr std::size_t kEntryCount = 24;

/// Game version from its version text: 1 for "1.0.0.0", 2 for "1.1.0.0", 0 for anything else.
/// The text keeps its digits at byte offsets 1, 7, 13 and 19.
int VersionFromText(ByteView text);

/// One version's addresses in game memory (all moved to one vehicle record once found).
struct AddressTable {
    std::uint32_t version;
    std::uint32_t stride;                            ///< bytes between consecutive vehicle records
    std::uint32_t base;                              ///< not read
    std::uint32_t name;                              ///< the vehicle's driver name
    std::array<std::uint32_t, kEntryCount> entries;  ///< telemetry fields; 0 = not in this version
    /// Moves every address after version and stride to the next vehicle record; entries of 0
    /// (fields this version lacks) stay 0.
    void NextVehicle();
};

/// The table for `version` (1 or 2); nullptr for any other value.
const AddressTable* TableForVersion(int version);

/// The player's name in the game's 8-bit text: UTF-16 cut to Latin-1 (characters beyond it
/// become '?'). Windows-1252, the usual code page of the game under Wine, agrees with Latin-1 on
/// every letter a name uses outside 0x80-0x9F.
std::string NameToGameText(std::u16string_view name);

/// True when the zero-terminated text in `field` (at most its length) equals `name`, ignoring
/// letter case (ASCII and Latin-1).
bool NameMatches(ByteView field, std::string_view name);

/// Reads `size` bytes of game memory at `address` into `out`; false unless all were read.
using MemoryReader = std::function<bool(std::uint64_t address, void* out, std::size_t size)>;

/// Walks up to #kMaxVehicles vehicle records from `table` looking for `name`. On a match
/// `table` holds the matching vehicle's addresses and the result is true. A failed read or no
/// match gives false.
bool FindPlayerVehicle(const MemoryReader& read, std::string_view name, AddressTable& table);

/// Fills `out` (cleared by the caller) from the vehicle `table` points at, after checking that
/// the vehicle still carries `name`. False on a name mismatch, a failed read (the other fields
/// are still read) or values that do not make a finite sample.
bool ReadVehicleSample(const MemoryReader& read, const AddressTable& table, std::string_view name,
                       PhysicsData& out);

}  // namespace addon::gtr2
