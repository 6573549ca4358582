/*
 * Copies the newest record out of a three-slot block that the game's plug-in rewrites while it is
 * being read, using a read function that may come back short. The header's slot size is checked
 * first. Then the slot that the latest mask names is copied, and the mask is read again until the
 * copy is known to be whole. Finally, the record's version and the plausibility of its sample
 * decide whether the copy is kept.
 */
#include "block_reader.h"

#include <cstdint>
#include <cstring>

#include <ormmap/telemetry_block.h>

#include "sample_plausibility.h"
#include "sample_rules.h"

namespace addon::krp_mxb {
namespace {

// Only the one mask byte is read again, so each check for a torn copy costs a single byte.
bool ReadLatestMask(const BlockRead& read, std::uint8_t& latest) {
    return read(offsetof(ormmap::TelemetryBlock, latest), &latest, 1) == 1;
}

}  // namespace

bool ReadLatestSample(const BlockRead& read, PhysicsData& out, const char** why) {
    const auto refuse = [why](const char* text) {
        if (why != nullptr)
            *why = text;
        return false;
    };
    std::uint8_t header[8];
    if (read(0, header, sizeof header) != sizeof header)
        return refuse("the plug-in's block is shorter than its header");
    std::uint32_t slotSize;
    std::memcpy(&slotSize, header + offsetof(ormmap::TelemetryBlock, slotSize), sizeof slotSize);
    if (slotSize != ormmap::kRecordBytes) {
        return refuse(
            "the plug-in's block has records of another size: the game's plug-in and this "
            "program come from different versions (install the plug-in again with plugsetup)");
    }

    std::uint8_t latest = header[offsetof(ormmap::TelemetryBlock, latest)];
    ormmap::PublishedRecord record;
    bool clean = false;
    for (int attempt = 0; attempt < kCopyAttempts && !clean; ++attempt) {
        const int slot = ormmap::SlotNamedBy(latest);
        if (slot < 0) {
            return refuse(
                "the plug-in's block names no record (the game has not sent telemetry yet, or "
                "something else wrote into the block)");
        }
        if (read(ormmap::SlotOffset(slot), &record, sizeof record) != sizeof record)
            return refuse("the plug-in's block is cut short");
        std::uint8_t after;
        if (!ReadLatestMask(read, after))
            return refuse("the plug-in's block is cut short");
        // Still this slot, or the next one: the writer has not started on this slot again. Two
        // slots on (or a mask that names none): the copy may hold parts of a newer record.
        const int now = ormmap::SlotNamedBy(after);
        // Example: a copy of slot 2 stays whole when the mask now names 0, as (2 + 1) % 3 is 0; a
        // mask naming 1 means the writer may be filling slot 2 again.
        clean = now == slot || now == (slot + 1) % 3;
        latest = after;
    }
    if (!clean)
        return refuse("the game's plug-in kept overwriting the record being read");
    if (record.version != ormmap::kRecordVersion) {
        return refuse(
            "the plug-in's records have another format version: the game's plug-in and this "
            "program come from different versions (install the plug-in again with plugsetup)");
    }

    // Everything before localVelX keeps the caller's zeros; the rest of PhysicsData comes from the
    // record in one copy, so both must lay out those fields alike.
    constexpr std::size_t kFirst = offsetof(MotionBlock, localVelX);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&out) + kFirst,
                reinterpret_cast<const std::uint8_t*>(&record.sample) + kFirst,
                sizeof(PhysicsData) - kFirst);
    out.status.name[kVehicleNameChars - 1] = u'\0';
    if (!SampleIsUsable(out))
        return refuse("the plug-in's sample holds a value no car can have (see the program's log)");
    return true;
}

}  // namespace addon::krp_mxb
