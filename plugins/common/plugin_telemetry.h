/// @file plugin_telemetry.h
/// @brief What the game-side plug-ins do with a telemetry call, free of any OS: turn the game's
/// record into a sample, and publish it into the triple-buffered block. The Windows plug-ins
/// wrap these around their mapping; the native build runs the same code in unit tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <ormmap/telemetry_block.h>

namespace ormmap {

/// The two games whose telemetry records the plug-ins read.
enum class Game { KartRacingPro, MxBikes };

/// Bytes of the game's record that the conversion reads (the last wheel speed ends there). A
/// call with a shorter record, as an older game might make, gives no sample.
std::size_t RecordBytesRead(Game game);

/// True when a telemetry call is to be turned into a sample. Kart Racing Pro reports time 0 and
/// empty records while no session runs: it needs a record, a positive time and a positive size.
/// MX Bikes needs a record. Both need the record to hold every value read (RecordBytesRead).
bool AcceptsTelemetry(Game game, const void* record, int size, float time);

/// Builds the published record (version 4, the sample filled from the game's record) from a
/// record of at least RecordBytesRead(game) bytes.
PublishedRecord ConvertTelemetry(Game game, const void* record);

/// The record Startup announces: version 4 and an all-zero sample.
PublishedRecord InitialRecord();

/// Prepares a freshly created block: all bytes zero, latest = slot 0, slot size = 624.
/// `block` must hold at least kBlockBytes.
void InitializeBlock(std::span<std::uint8_t> block);

/// Writes `record` into the slot after the one `latest` names (slot 1 when it names none) and
/// then moves `latest` to it, so a reader holding the named slot is never written under. False,
/// with nothing written, when the block is shorter than kBlockBytes or its header announces
/// slots shorter than a record.
bool PublishRecord(std::span<std::uint8_t> block, const PublishedRecord& record);

}  // namespace ormmap
