// addon_iracing: iRacing through the SDK's shared-memory block. Under Proton a bridge publishes
// the block in /dev/shm under the same name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <platform/clock.h>
#include <platform/shared_memory.h>
#include <platform/text.h>
#include <platform/thread.h>

#include "addon_description.h"
#include "addon_export.h"
#include "factory_settings.h"
#include "iracing_memory.h"
#include "sample_change_gate.h"
#include "sample_plausibility.h"
#include "sample_rules.h"
#include "shared_block_sample.h"

namespace {

using addon::iracing::Header;

constexpr const char* kBlockName = "Local\\IRSDKMemMapFileName";
/// Longest wait for a new row in one poll. Linux has no counterpart of the SDK's data-valid
/// event, so the block is looked at again every millisecond for this long instead.
constexpr int kWaitMs = 16;

enum Var {
    kVelocityX,
    kVelocityY,
    kVelocityZ,
    kLatAccel,
    kVertAccel,
    kLongAccel,
    kRoll,
    kPitch,
    kYaw,
    kSpeed,
    kRpm,
    kGear,
    kWaterTemp,
    kOilTemp,
    kFuelLevel,
    kBoost,
    kLap,
    kPosition,
    kLastLapTime,
    kBestLapTime,
    kVarCount
};

constexpr const char* kVarNames[kVarCount] = {
    "VelocityX",      "VelocityY",     "VelocityZ",
    "LatAccel",       "VertAccel",     "LongAccel",
    "Roll",           "Pitch",         "Yaw",
    "Speed",          "RPM",           "Gear",
    "WaterTemp",      "OilTemp",       "FuelLevel",
    "dcBoostLevel",   "Lap",           "PlayerCarPosition",
    "LapLastLapTime", "LapBestLapTime"};

/// The game's block, read only by copying out through its descriptor: the game or a bridge may
/// shrink the object while we hold it for the whole session, and a mapped read past the new end
/// would kill the control program with SIGBUS.
class ShmSource final : public addon::iracing::BlockSource {
  public:
    explicit ShmSource(std::unique_ptr<platform::SharedMemory> shm) : shm_(std::move(shm)) {}
    std::size_t Size() const override { return shm_->CurrentSize(); }
    bool Read(std::size_t offset, void* out, std::size_t size) const override {
        return shm_->ReadAt(offset, out, size);
    }
    bool StillNamed() const { return shm_->StillNamed(); }
    bool HeldByLiveProcess() const { return shm_->HeldByLiveProcess(); }

  private:
    std::unique_ptr<platform::SharedMemory> shm_;
};

struct State {
    std::unique_ptr<ShmSource> block;
    addon::iracing::RowReader reader;
    std::size_t rowLength = 0;  // row length the variables were looked up for; 0 = none yet
    std::int32_t offsets[kVarCount] = {};
    /// The session info's change count the car name was taken at; nothing = not yet.
    std::optional<std::int32_t> sessionInfoUpdate;
    std::u16string carName;  ///< the player's car as the session info names it
};

State gState;

bool Connected() {
    return gState.block != nullptr;
}

bool Connect() {
    if (Connected())
        return true;
    auto shm = addon::OpenPublishedBlock(kBlockName);
    if (!shm)
        return false;
    gState.block = std::make_unique<ShmSource>(std::move(shm));
    gState.reader.Reset();
    gState.rowLength = 0;
    return true;
}

void Disconnect() {
    gState.block.reset();
    gState.rowLength = 0;
    gState.reader.Reset();
    gState.sessionInfoUpdate.reset();
    gState.carName.clear();
}

/// Reads the player's car from the session info when the game has rewritten it. The text is
/// copied only then (the game rewrites it when drivers or cars change, not every row).
void FollowTheCar() {
    const auto update = addon::iracing::SessionInfoUpdate(*gState.block);
    if (!update || update == gState.sessionInfoUpdate)
        return;
    const auto info = addon::iracing::ReadSessionInfo(*gState.block);
    if (!info)
        return;  // looked at again next poll
    gState.sessionInfoUpdate = update;
    gState.carName = addon::iracing::PlayerCarName(*info);
}

/// Reads the newest row; on success `header` is the header it was read under.
bool ReadRow(Header& header) {
    const auto h = addon::iracing::ReadHeader(*gState.block);
    if (!h)
        return false;
    if (!gState.reader.ReadLatest(*gState.block, *h))
        return false;
    header = *h;
    return true;
}

// Values the block does not have read as 0.
double Float(Var v) {
    return gState.reader.Value<float>(v);
}

std::int32_t Int(Var v) {
    return gState.reader.Value<std::int32_t>(v);
}

constexpr addon::ExeDefaults kDefaults[] = {
    {u"iRacingSim.exe", {0, -1, 10}},
    {u"iRacingSim64.exe", {0, -1, 10}},
    {u"iRacingSimDX11.exe", {0, -1, 10}},
    {u"iRacingSim64DX11.exe", {0, -1, 10}},
};

}  // namespace

const addon::AddonDescription addon::kAddon = {
    .supportProcess =
        u"iRacingSim.exe/iRacing(32bit);iRacingSim64.exe/iRacing(64bit);"
        u"iRacingSimDX11.exe/iRacing(32bitDx11);iRacingSim64DX11.exe/iRacing(64bitDX11);",
    .description = u"iRacing(iRacing SDK 1.10)",
    .version = u"8.0.0.0",
    .name = u"iRacing",
    .useGameSetting = ORMCS_USE_GAME_SAMPLING,
    .supportMotion = 63,
    .bodyRates = {5.0, 1.0, 0.5},
    .chairRates = addon::kCommonChairRates,
    .defaults = kDefaults,
    .reportsVehicleName = addon::AlwaysNamesTheCar,
};

ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return 1;
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA*) {
    // The host may initialise again without finalising, and the block stays open across that.
    // Meanwhile the game may have quit and started again: its new block has the old name, and
    // the one still held would never change again. Reopen unless the name leads to ours.
    if (Connected() && !gState.block->StillNamed())
        Disconnect();
    return Connect() ? 1 : 0;
}

ADDON_EXPORT int FinalizeDLL() {
    Disconnect();
    addon::FinishRefusalReport();
    return 1;
}

ADDON_EXPORT int GetDataPhysics(const char16_t*, PhysicsData* data) {
    if (data == nullptr)
        return 0;
    addon::ClearSample(*data);
    // The block stays open between polls: a game (or its bridge) that was killed leaves it
    // behind, frozen, and only the missing holder tells.
    if (Connected() && !gState.block->HeldByLiveProcess())
        Disconnect();
    if (!Connect()) {
        platform::SleepMs(kWaitMs);
        return 0;
    }

    Header header;
    bool have = ReadRow(header);
    if (!have) {
        const std::uint64_t deadline = platform::NowMs() + kWaitMs;
        for (int step = 0; step < kWaitMs && !have; ++step) {
            platform::SleepMs(1);
            have = ReadRow(header);
            if (platform::NowMs() >= deadline)
                break;
        }
        if (!have)
            return 0;
    }

    const auto rowLength = static_cast<std::size_t>(header.bufLen);
    if (gState.rowLength != rowLength) {
        // New or resized rows: learn where the variables are now. This poll's sample stays zero.
        // When the headers cannot be read (the block shrank meanwhile): no sample, and look
        // again at the next row.
        if (!addon::iracing::FindVariables(*gState.block, header, kVarNames, gState.offsets,
                                           kVarCount)) {
            gState.rowLength = 0;
            return 0;
        }
        gState.reader.Track(gState.offsets, kVarCount);
        gState.rowLength = rowLength;
        return 1;
    }

    MotionBlock& m = data->motion;
    VehicleStatus& s = data->status;
    m.localVelX = Float(kVelocityY);
    m.localVelY = -Float(kVelocityZ);
    m.localVelZ = -Float(kVelocityX);
    m.gX = Float(kLatAccel);
    m.gY = Float(kVertAccel);
    m.gZ = -Float(kLongAccel);
    m.roll = Float(kRoll);
    m.pitch = -Float(kPitch);
    m.yaw = Float(kYaw);
    const double speedKmh = 3.6 * Float(kSpeed);
    m.wheelRotFL = m.wheelRotFR = m.wheelRotRL = m.wheelRotRR = speedKmh;
    s.speed = speedKmh;
    s.rpm = Float(kRpm);
    s.gear = Int(kGear);
    s.waterTemp = Float(kWaterTemp);
    s.oilTemp = Float(kOilTemp);
    s.fuel = Float(kFuelLevel);
    s.boost = Float(kBoost);
    s.lapCount = Int(kLap);
    s.position = Int(kPosition);
    s.lapTime = Float(kLastLapTime);
    s.bestLapTime = Float(kBestLapTime);
    s.lapTimeS1 = s.lapTimeS2 = s.bestLapTimeS1 = s.bestLapTimeS2 = -1.0;
    s.revLimit = s.runningTime = -1.0;
    FollowTheCar();
    platform::CopyToFixed(s.name, gState.carName);
    if (!addon::SampleIsUsable(*data) || !addon::SampleChangeIsPossible(*data)) {
        addon::ClearSample(*data);
        return 0;
    }
    return 1;
}
