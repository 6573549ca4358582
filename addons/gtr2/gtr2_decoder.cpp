#include "gtr2_decoder.h"

#include <cstring>

#include <platform/text.h>

#include "sample_plausibility.h"
#include "sample_rules.h"

namespace addon::gtr2 {
namespace {

constexpr AddressTable kVersion1 = {
    1, 0x5858, 0x9242E0, 0x9258E0, {0x924338, 0x92433C, 0x924340, 0x924384, 0x924388, 0x92438C,
                                    0x924328, 0x924320, 0x924324, 0x924340, 0x9247EC, 0x924848,
                                    0,        0,        0x9247CC, 0,        0,        0,
                                    0,        0,        0,        0,        0,        0}};

constexpr AddressTable kVersion2 = {
    2, 0x5858, 0x9242E0, 0x9258E0, {0x924338, 0x92433C, 0x924340, 0x924384, 0x924388, 0x92438C,
                                    0x924328, 0x924320, 0x924324, 0x924340, 0x9247EC, 0x924848,
                                    0,        0,        0x9247CC, 0,        0x924FF4, 0x92501C,
                                    0x925008, 0x92500C, 0x925010, 0x92508C, 0x925090, 0x925094}};

enum class Kind { Float, Int };

struct Entry {
    Kind kind;
    double factor;
};

// Conversion of each of the 24 entries, in table order.
constexpr Entry kEntries[kEntryCount] = {
    {Kind::Float, 1},  {Kind::Float, 1},    {Kind::Float, 1},
    {Kind::Float, 1},  // vel x y z, gX
    {Kind::Float, 1},  {Kind::Float, 1},    {Kind::Float, 1},
    {Kind::Float, 1},  // gY gZ roll pitch
    {Kind::Float, -1}, {Kind::Float, -3.6}, {Kind::Float, 1},
    {Kind::Int, 1},  // yaw speed rpm gear
    {Kind::Float, 1},  {Kind::Float, 1},    {Kind::Float, 1},
    {Kind::Float, 1},                                           // water oil fuel boost
    {Kind::Int, 1},    {Kind::Int, 1},                          // laps, position
    {Kind::Float, 1},  {Kind::Float, 1},    {Kind::Float, 1},   // lap, S1, S2
    {Kind::Float, 1},  {Kind::Float, 1},    {Kind::Float, 1}};  // best, S1, S2

void Store(PhysicsData& out, std::size_t entry, double value, std::int32_t intValue) {
    MotionBlock& m = out.motion;
    VehicleStatus& s = out.status;
    double* const doubles[kEntryCount] = {
        &m.localVelX, &m.localVelY,   &m.localVelZ,     &m.gX,           &m.gY,
        &m.gZ,        &m.roll,        &m.pitch,         &m.yaw,          &s.speed,
        &s.rpm,       nullptr,        &s.waterTemp,     &s.oilTemp,      &s.fuel,
        &s.boost,     nullptr,        nullptr,          &s.lapTime,      &s.lapTimeS1,
        &s.lapTimeS2, &s.bestLapTime, &s.bestLapTimeS1, &s.bestLapTimeS2};
    if (entry == 11) {
        s.gear = intValue;
    } else if (entry == 16) {
        s.lapCount = intValue;
    } else if (entry == 17) {
        s.position = intValue;
    } else {
        *doubles[entry] = value;
    }
}

char FoldByte(char c) {
    return static_cast<char>(platform::LowerKeyChar(static_cast<unsigned char>(c)));
}

}  // namespace

bool DecodeBlock(ByteView block, PhysicsData& out) {
    if (block.size() < kBlockBytes)
        return false;
    if (block.I32(0) != kBlockVersion)
        return false;
    PhysicsData in;
    std::memcpy(&in, block.data() + 8, sizeof in);

    // Everything from localVelX to the end is taken over; the engine block and the pedals stay 0.
    constexpr std::size_t kFirst = offsetof(MotionBlock, localVelX);
    std::memcpy(reinterpret_cast<unsigned char*>(&out) + kFirst,
                reinterpret_cast<const unsigned char*>(&in) + kFirst, sizeof(PhysicsData) - kFirst);
    out.status.pad20 = 0;
    out.status.boost = -1.0;
    // The writer is another program: make sure the name ends inside the field.
    platform::CopyToFixed(out.status.name, platform::FixedView(in.status.name));
    return SampleIsUsable(out);
}

int VersionFromText(ByteView text) {
    if (!text.Has(0, kVersionTextBytes))
        return 0;
    if (text.U8(1) != '1' || text.U8(13) != '0' || text.U8(19) != '0')
        return 0;
    if (text.U8(7) == '0')
        return 1;
    if (text.U8(7) == '1')
        return 2;
    return 0;
}

void AddressTable::NextVehicle() {
    base += stride;
    name += stride;
    // An address of 0 means "this version has no such field" and must stay 0: moved by the
    // stride it would point into unmapped memory, and every sample of a player who is not the
    // first vehicle would fail on that read.
    for (std::uint32_t& address : entries) {
        if (address != 0)
            address += stride;
    }
}

const AddressTable* TableForVersion(int version) {
    if (version == 1)
        return &kVersion1;
    if (version == 2)
        return &kVersion2;
    return nullptr;
}

std::string NameToGameText(std::u16string_view name) {
    std::string text;
    text.reserve(name.size());
    for (char16_t c : name)
        text.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return text;
}

bool NameMatches(ByteView field, std::string_view name) {
    // The game's text ends at its first zero byte; a field without one ends with the field.
    std::size_t length = 0;
    while (length < field.size() && field.U8(length) != 0)
        ++length;
    if (length != name.size())
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (FoldByte(static_cast<char>(field.U8(i))) != FoldByte(name[i]))
            return false;
    }
    return true;
}

bool FindPlayerVehicle(const MemoryReader& read, std::string_view name, AddressTable& table) {
    if (name.empty())
        return false;
    unsigned char field[kNameBytes];
    for (int vehicle = 0; vehicle < kMaxVehicles; ++vehicle) {
        if (!read(table.name, field, sizeof field))
            return false;
        if (NameMatches(ByteView(field, sizeof field), name))
            return true;
        table.NextVehicle();
    }
    return false;
}

bool ReadVehicleSample(const MemoryReader& read, const AddressTable& table, std::string_view name,
                       PhysicsData& out) {
    unsigned char field[kNameBytes];
    if (!read(table.name, field, sizeof field))
        return false;
    if (!NameMatches(ByteView(field, sizeof field), name))
        return false;

    bool ok = true;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        if (table.entries[i] == 0)
            continue;  // this version has no such field: it stays 0
        unsigned char raw[4];
        if (!read(table.entries[i], raw, sizeof raw)) {
            ok = false;
            continue;
        }
        if (kEntries[i].kind == Kind::Int) {
            std::int32_t v;
            std::memcpy(&v, raw, sizeof v);
            Store(out, i, 0.0, v);
        } else {
            float v;
            std::memcpy(&v, raw, sizeof v);
            Store(out, i, kEntries[i].factor * v, 0);
        }
    }
    VehicleStatus& s = out.status;
    out.motion.wheelRotFL = out.motion.wheelRotFR = s.speed;
    out.motion.wheelRotRL = out.motion.wheelRotRR = s.speed;
    s.revLimit = -1.0;
    s.runningTime = -1.0;
    s.name[0] = 0;
    return ok && SampleIsUsable(out);
}

}  // namespace addon::gtr2
