#include "plugin_telemetry.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include <ormcs/angles.h>

namespace ormmap {
namespace {

static_assert(std::atomic_ref<std::uint8_t>::is_always_lock_free);

constexpr double kDegToRad = ormcs::kPi / 180.0;
constexpr double kGravity = 9.8;
constexpr float kMsToKmh = 3.6f;

// Byte offsets of the values read from the games' records (32-bit little-endian values).
constexpr std::size_t kRpm = 0;  // int in Kart Racing Pro, float in MX Bikes
constexpr std::size_t kEngineTemp = 8;
constexpr std::size_t kGear = 12;
constexpr std::size_t kFuel = 16;
constexpr std::size_t kSpeed = 20;  // m/s
constexpr std::size_t kVelX = 36;   // world frame, m/s
constexpr std::size_t kVelZ = 44;
constexpr std::size_t kAccelX = 48;  // g
constexpr std::size_t kAccelY = 52;
constexpr std::size_t kAccelZ = 56;
constexpr std::size_t kYaw = 96;  // degrees
constexpr std::size_t kPitch = 100;
constexpr std::size_t kRoll = 104;
constexpr std::size_t kBestLap = 108;
constexpr std::size_t kWheelsKrp = 140;  // four wheel speeds, m/s, FL FR RL RR
constexpr std::size_t kWheelsMxb = 152;

template <typename T>
T Load(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof value);
    return value;
}

float F32(const void* record, std::size_t offset) {
    return Load<float>(record, offset);
}

std::size_t WheelOffset(Game game) {
    return game == Game::KartRacingPro ? kWheelsKrp : kWheelsMxb;
}

}  // namespace

std::size_t RecordBytesRead(Game game) {
    return WheelOffset(game) + 4 * sizeof(float);
}

bool AcceptsTelemetry(Game game, const void* record, int size, float time) {
    if (record == nullptr)
        return false;
    if (game == Game::KartRacingPro && !(time > 0.0f && size > 0))
        return false;
    // The game passes its record's size: values past it are never read. A shorter record (an
    // older game version) gives no sample rather than bytes beyond the record.
    return size >= 0 && static_cast<std::size_t>(size) >= RecordBytesRead(game);
}

PublishedRecord ConvertTelemetry(Game game, const void* g) {
    PublishedRecord out = InitialRecord();
    MotionBlock& m = out.sample.motion;
    VehicleStatus& s = out.sample.status;

    const double yaw = -static_cast<double>(F32(g, kYaw)) * kDegToRad;
    const float velX = F32(g, kVelX);
    const float velZ = F32(g, kVelZ);
    const float travel = std::atan2(-velZ, -velX);
    const double slip = ormcs::ShortestAngleDiff(yaw, travel);
    const float horizontal = std::sqrt(velX * velX + velZ * velZ);

    m.localVelX = std::cos(slip) * horizontal;
    m.localVelY = 0.0;
    m.localVelZ = std::sin(slip) * horizontal;
    m.gX = -kGravity * F32(g, kAccelX);
    m.gY = -kGravity * F32(g, kAccelY);
    m.gZ = -kGravity * F32(g, kAccelZ);
    m.roll = -static_cast<double>(F32(g, kRoll)) * kDegToRad;
    m.pitch = -static_cast<double>(F32(g, kPitch)) * kDegToRad;
    m.yaw = yaw;
    const std::size_t wheels = WheelOffset(game);
    m.wheelRotFL = F32(g, wheels) * kMsToKmh;
    m.wheelRotFR = F32(g, wheels + 4) * kMsToKmh;
    m.wheelRotRL = F32(g, wheels + 8) * kMsToKmh;
    m.wheelRotRR = F32(g, wheels + 12) * kMsToKmh;

    s.speed = F32(g, kSpeed) * kMsToKmh;
    s.rpm = game == Game::KartRacingPro ? static_cast<double>(Load<std::int32_t>(g, kRpm))
                                        : static_cast<double>(F32(g, kRpm));
    s.gear = Load<std::int32_t>(g, kGear);
    s.waterTemp = F32(g, kEngineTemp);
    s.fuel = F32(g, kFuel);
    s.bestLapTime = F32(g, kBestLap);
    s.oilTemp = s.boost = s.lapTime = s.lapTimeS1 = s.lapTimeS2 = -1.0;
    s.bestLapTimeS1 = s.bestLapTimeS2 = s.revLimit = -1.0;
    s.lapCount = -1;
    // position, runningTime and name stay 0 / empty: the games' records do not carry them.
    return out;
}

PublishedRecord InitialRecord() {
    PublishedRecord r;
    std::memset(&r, 0, sizeof r);
    r.version = kRecordVersion;
    return r;
}

void InitializeBlock(std::span<std::uint8_t> block) {
    std::memset(block.data(), 0, kBlockBytes);
    block[offsetof(TelemetryBlock, latest)] = kSlotBit[0];
    const std::uint32_t slotSize = kRecordBytes;
    std::memcpy(block.data() + offsetof(TelemetryBlock, slotSize), &slotSize, sizeof slotSize);
}

bool PublishRecord(std::span<std::uint8_t> block, const PublishedRecord& record) {
    if (block.size() < kBlockBytes)
        return false;
    std::atomic_ref<std::uint8_t> latest(block[offsetof(TelemetryBlock, latest)]);
    const std::uint8_t named = latest.load(std::memory_order_relaxed);
    // The slot after the named one; the lowest set bit decides, and no bit starts at slot 1.
    int slot = 1;
    if (named & kSlotBit[0])
        slot = 1;
    else if (named & kSlotBit[1])
        slot = 2;
    else if (named & kSlotBit[2])
        slot = 0;

    std::uint32_t slotSize;
    std::memcpy(&slotSize, block.data() + offsetof(TelemetryBlock, slotSize), sizeof slotSize);
    if (slotSize < kRecordBytes)
        return false;
    std::memcpy(block.data() + SlotOffset(slot), &record, kRecordBytes);
    // Release: a reader that sees the new mask also sees the whole slot behind it.
    latest.store(kSlotBit[slot], std::memory_order_release);
    return true;
}

}  // namespace ormmap
