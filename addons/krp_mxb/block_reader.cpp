#include "block_reader.h"

#include <cstdint>
#include <cstring>

#include <ormmap/telemetry_block.h>

#include "sample_plausibility.h"
#include "sample_rules.h"

namespace addon::krp_mxb {
namespace {

bool ReadLatestMask(const BlockRead& read, std::uint8_t& latest) {
    return read(offsetof(ormmap::TelemetryBlock, latest), &latest, 1) == 1;
}

}  // namespace

bool ReadLatestSample(const BlockRead& read, PhysicsData& out) {
    std::uint8_t header[8];
    if (read(0, header, sizeof header) != sizeof header)
        return false;
    std::uint32_t slotSize;
    std::memcpy(&slotSize, header + offsetof(ormmap::TelemetryBlock, slotSize), sizeof slotSize);
    if (slotSize != ormmap::kRecordBytes)
        return false;

    std::uint8_t latest = header[offsetof(ormmap::TelemetryBlock, latest)];
    ormmap::PublishedRecord record;
    bool clean = false;
    for (int attempt = 0; attempt < kCopyAttempts && !clean; ++attempt) {
        const int slot = ormmap::SlotNamedBy(latest);
        if (slot < 0)
            return false;
        if (read(ormmap::SlotOffset(slot), &record, sizeof record) != sizeof record)
            return false;
        std::uint8_t after;
        if (!ReadLatestMask(read, after))
            return false;
        // Still this slot, or the next one: the writer has not started on this slot again. Two
        // slots on (or a mask that names none): the copy may hold parts of a newer record.
        const int now = ormmap::SlotNamedBy(after);
        clean = now == slot || now == (slot + 1) % 3;
        latest = after;
    }
    if (!clean || record.version != ormmap::kRecordVersion)
        return false;

    constexpr std::size_t kFirst = offsetof(MotionBlock, localVelX);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&out) + kFirst,
                reinterpret_cast<const std::uint8_t*>(&record.sample) + kFirst,
                sizeof(PhysicsData) - kFirst);
    out.status.name[kVehicleNameChars - 1] = u'\0';
    return SampleIsUsable(out);
}

}  // namespace addon::krp_mxb
