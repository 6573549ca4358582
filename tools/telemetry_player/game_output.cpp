/*
 * Turns one DriveState into the byte layouts of several racing games' telemetry: each Encode
 * function returns a fresh UDP payload, while WriteAcPages, WriteRace07Block and IRacingWriter
 * fill memory the caller owns at fixed byte offsets. All values go in through Put and PutF, which
 * copy raw host-order bytes, PutF narrowing to float. Signs, units and axis order are changed per
 * game from the DriveState's conventions. WriteAcPages keeps one packet counter shared by all its
 * calls, and an IRacingWriter lays out its block in the constructor before Write or Disconnect
 * touch it.
 */
#include "game_output.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include <ormcs/angles.h>

#include "kartkraft_frame_generated.h"

namespace player {
namespace {

using ormcs::kPi;
// Multiplies G values into m/s^2 for the layouts that want acceleration.
constexpr double kG = 9.8;
// Turns a wheel's linear speed into rotation: 10 m/s / 0.32 = 31.25 rad/s.
constexpr double kWheelRadius = 0.32;  // m

template <typename T>
void Put(std::uint8_t* base, std::size_t offset, T value) {
    // memcpy writes at any byte offset without alignment needs, in the host's byte order.
    std::memcpy(base + offset, &value, sizeof value);
}

void PutF(std::uint8_t* base, std::size_t offset, double value) {
    Put(base, offset, static_cast<float>(value));
}

// ---- iRacing layout ----
constexpr int kIrVarHeaderOffset = 144;
// Three rotating rows of 256 bytes each, the first at 16384: buffer 2 starts at 16384 + 2 * 256 =
// 16896. The 20 variable headers of 144 bytes end at 144 + 2880 = 3024, well before the rows.
constexpr int kIrBuffers = 3;
constexpr int kIrRowBytes = 256;
constexpr int kIrFirstRow = 16 * 1024;

struct IrVar {
    const char* name;
    int type;  // 2 int, 4 float
    // Byte offset of the value within each row, matching the offsets IRacingWriter::Write uses.
    int offset;
};

constexpr IrVar kIrVars[] = {
    {"Speed", 4, 0},
    {"RPM", 4, 4},
    {"Gear", 2, 8},
    {"VelocityX", 4, 12},
    {"VelocityY", 4, 16},
    {"VelocityZ", 4, 20},
    {"LatAccel", 4, 24},
    {"VertAccel", 4, 28},
    {"LongAccel", 4, 32},
    {"Roll", 4, 36},
    {"Pitch", 4, 40},
    {"Yaw", 4, 44},
    {"WaterTemp", 4, 48},
    {"OilTemp", 4, 52},
    {"FuelLevel", 4, 56},
    {"dcBoostLevel", 4, 60},
    {"Lap", 2, 64},
    {"PlayerCarPosition", 2, 68},
    {"LapLastLapTime", 4, 72},
    {"LapBestLapTime", 4, 76},
};
// 20 entries.
constexpr int kIrVarCount = sizeof kIrVars / sizeof kIrVars[0];

}  // namespace

std::vector<std::uint8_t> EncodeF1MotionPacket(const DriveState& s, std::uint16_t format) {
    // Every byte not set below stays zero.
    std::vector<std::uint8_t> d(1464, 0);
    std::uint8_t* p = d.data();
    Put(p, 0, format);
    p[2] = 1;             // game major version
    p[3] = 18;            // game minor version
    p[4] = 1;             // packet version
    p[5] = 0;             // packet id: motion
    PutF(p, 11, s.time);  // session time
    // Frame number from session time at 60 per second, truncated: 2.5 s gives 150.
    Put(p, 15, static_cast<std::uint32_t>(s.time * 60.0));
    p[22] = 0;    // player car index
    p[23] = 255;  // no second player
    // The header ends at 24 and the player is car 0, so the first car block is the player's.
    std::uint8_t* car = p + 24;
    PutF(car, 0, s.worldX);
    PutF(car, 8, s.worldZ);
    PutF(car, 36, s.lateralG);
    PutF(car, 40, s.longitudinalG);
    PutF(car, 44, s.verticalG);
    PutF(car, 48, s.heading);
    PutF(car, 52, s.pitch);
    PutF(car, 56, s.roll);
    // Wheel arrays of the player's car are in the order RL, RR, FL, FR.
    PutF(p, 1392, s.wheelSpeed[2]);
    PutF(p, 1396, s.wheelSpeed[3]);
    PutF(p, 1400, s.wheelSpeed[0]);
    PutF(p, 1404, s.wheelSpeed[1]);
    PutF(p, 1424, s.lateralVelocity);
    PutF(p, 1428, s.verticalVelocity);
    PutF(p, 1432, s.speed);
    return d;
}

namespace {

/// The 2020 header of a packet other than motion, the player's car at index 0.
std::vector<std::uint8_t> F1Packet(std::size_t bytes, std::uint8_t id, const DriveState& s) {
    // Same header as the motion packet, but with the format fixed at 2020.
    std::vector<std::uint8_t> d(bytes, 0);
    const std::uint16_t format = 2020;
    Put(d.data(), 0, format);
    d[2] = 1;
    d[3] = 18;
    d[4] = 1;
    d[5] = id;
    PutF(d.data(), 11, s.time);
    Put(d.data(), 15, static_cast<std::uint32_t>(s.time * 60.0));
    d[22] = 0;
    d[23] = 255;
    return d;
}

}  // namespace

std::vector<std::uint8_t> EncodeF1TelemetryPacket(const DriveState& s) {
    std::vector<std::uint8_t> d = F1Packet(1307, 6, s);
    std::uint8_t* car = d.data() + 24;
    // m/s to km/h, rounded: 27.78 m/s gives 100.
    Put(car, 0, static_cast<std::uint16_t>(std::lround(s.speed * 3.6)));
    PutF(car, 2, s.throttle);
    PutF(car, 6, s.steer);
    PutF(car, 10, s.brake);
    // Clutch scaled by 100 and rounded: 0.5 gives 50.
    car[14] = static_cast<std::uint8_t>(std::lround(s.clutch * 100.0));
    // Going through int8 keeps reverse (-1) as the byte 255.
    car[15] = static_cast<std::uint8_t>(static_cast<std::int8_t>(s.gear));
    Put(car, 16, static_cast<std::uint16_t>(std::lround(s.rpm)));
    return d;
}

std::uint8_t F1TeamOf(const DriveState& s) {
    // Only "demo_gt3" gives team 1; any other name, empty included, gives 2.
    return s.carName == "demo_gt3" ? 1 : 2;
}

std::vector<std::uint8_t> EncodeF1ParticipantsPacket(const DriveState& s) {
    std::vector<std::uint8_t> d = F1Packet(1213, 4, s);
    // Participant entries are 54 bytes apart from byte 25; each other car gets team car % 10 at
    // entry offset 2, e.g. car 11 gets 1 at byte 25 + 594 + 2 = 621.
    d[24] = 20;  // active cars
    std::uint8_t* player = d.data() + 25;
    player[2] = F1TeamOf(s);
    player[3] = 7;  // race number
    std::memcpy(player + 5, "PLAYER", 6);
    for (int car = 1; car < 20; ++car)
        d[25 + 54 * static_cast<std::size_t>(car) + 2] = static_cast<std::uint8_t>(car % 10);
    return d;
}

std::vector<std::uint8_t> EncodeCodemastersDatagram(const DriveState& s, bool gearPlusOne) {
    // Slots not set below stay 0.0f.
    float f[38] = {};
    // The car's right-pointing unit vector from its heading, as the games give it: the reader
    // recovers yaw = h - pi/2 from it.
    const double h = ormcs::WrapAngle(s.heading + kPi / 2);
    // Direction of travel is heading plus the slip angle, and v the full ground speed: with speed
    // 30 and no lateral velocity, travel equals heading and v is 30, so f[8] = 30 cos(heading) and
    // f[10] = -30 sin(heading).
    const double travel = s.heading + std::atan2(s.lateralVelocity, s.speed);
    const double v = std::hypot(s.speed, s.lateralVelocity);
    f[0] = static_cast<float>(s.time);
    f[1] = static_cast<float>(s.lapTime);
    f[3] = static_cast<float>(s.worldX);
    f[5] = static_cast<float>(s.worldZ);
    f[7] = static_cast<float>(s.speed);
    f[8] = static_cast<float>(v * std::cos(travel));
    f[9] = static_cast<float>(s.verticalVelocity);
    f[10] = static_cast<float>(-v * std::sin(travel));
    // At heading 0, h is pi/2, so f[11] is about 0 and f[13] is 1.
    f[11] = static_cast<float>(-std::cos(h));
    f[12] = static_cast<float>(-std::sin(s.roll));
    f[13] = static_cast<float>(std::sin(h));
    f[15] = static_cast<float>(std::sin(s.pitch));
    f[25] = static_cast<float>(s.wheelSpeed[2]);
    f[26] = static_cast<float>(s.wheelSpeed[3]);
    f[27] = static_cast<float>(s.wheelSpeed[0]);
    f[28] = static_cast<float>(s.wheelSpeed[1]);
    f[29] = static_cast<float>(s.throttle);
    f[30] = static_cast<float>(s.steer);
    f[31] = static_cast<float>(s.brake);
    f[32] = static_cast<float>(s.clutch);
    // With gearPlusOne, first (1) goes out as 2 and reverse (-1) as 0.
    f[33] = static_cast<float>(gearPlusOne ? s.gear + 1 : s.gear);
    f[34] = static_cast<float>(s.lateralG);
    f[35] = static_cast<float>(s.longitudinalG);
    f[36] = static_cast<float>(s.lap);
    // The engine rate goes out divided by 10: 6000 rpm is sent as 600.
    f[37] = static_cast<float>(s.rpm / 10.0);
    std::vector<std::uint8_t> d(sizeof f);
    std::memcpy(d.data(), f, sizeof f);
    return d;
}

CodemastersGame CodemastersGameFor(std::string_view processName) {
    // Strips everything up to the last forward or back slash, then lowercases ASCII letters only:
    // "C:\Games\F1_2015.exe" becomes "f1_2015.exe", which sets gearPlusOne. Matches are exact,
    // never partial.
    const std::size_t slash = processName.find_last_of("/\\");
    if (slash != std::string_view::npos)
        processName.remove_prefix(slash + 1);
    std::string exe(processName);
    for (char& c : exe) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    static constexpr std::string_view kGearPlusOne[] = {
        "f1_2010.exe", "f1_2011.exe", "f1_2012.exe",     "f1_2013.exe",
        "f1_2014.exe", "f1_2015.exe", "f1_2016.exe",     "f1_2017.exe",
        "f1_2018.exe", "f1_2019.exe", "f1_2019_dx12.exe"};
    // The newer titles that can still send the older datagram, out of the box on 20777.
    static constexpr std::string_view kPort20777[] = {
        "f1_2020.exe", "f1_2020_dx12.exe", "f1_2021_dx12.exe", "grid_dx12.exe", "wrcg.exe"};
    // Starts from the struct's defaults: plain gear, port 30777.
    CodemastersGame game;
    for (std::string_view name : kGearPlusOne)
        game.gearPlusOne = game.gearPlusOne || exe == name;
    for (std::string_view name : kPort20777) {
        if (exe == name)
            game.factoryPort = 20777;
    }
    return game;
}

std::vector<std::uint8_t> EncodeForzaDatagram(const DriveState& s) {
    std::vector<std::uint8_t> d(232, 0);
    std::uint8_t* p = d.data();
    // Race-on is 0 while the car is in the pit, 1 otherwise.
    Put<std::int32_t>(p, 0, s.inPit ? 0 : 1);  // race on
    // Milliseconds since start, truncated.
    Put(p, 4, static_cast<std::uint32_t>(s.time * 1000.0));
    PutF(p, 8, s.maxRpm);
    PutF(p, 12, 900.0);
    PutF(p, 16, s.rpm);
    // Car frame: X right, Y up, Z forward; m/s^2 and m/s.
    PutF(p, 20, -s.lateralG * kG);
    PutF(p, 24, s.verticalG * kG);
    PutF(p, 28, -s.longitudinalG * kG);
    PutF(p, 32, -s.lateralVelocity);
    PutF(p, 36, s.verticalVelocity);
    PutF(p, 40, s.speed);
    // Yaw, pitch and roll all change sign.
    PutF(p, 56, -s.heading);
    PutF(p, 60, -s.pitch);
    PutF(p, 64, -s.roll);
    for (int i = 0; i < 4; ++i)
        PutF(p, 100 + 4 * i, s.wheelSpeed[i] / kWheelRadius);
    // Only "demo_gt3" gives 2010; every other name gives 3020.
    Put<std::int32_t>(p, 212, s.carName == "demo_gt3" ? 2010 : 3020);  // car ordinal
    return d;
}

std::vector<std::uint8_t> EncodeKartKraftFrame(const DriveState& s) {
    // Radians to degrees; the motion table takes angles in degrees and the heading negated.
    constexpr double kDeg = 180.0 / kPi;
    flatbuffers::FlatBufferBuilder b(256);
    const auto motion = kartkraft_wire::CreateMotion(
        b, static_cast<float>(s.pitch * kDeg), static_cast<float>(s.roll * kDeg),
        static_cast<float>(-s.heading * kDeg), static_cast<float>(-s.longitudinalG * kG),
        static_cast<float>(-s.lateralG * kG), static_cast<float>(s.verticalG * kG), 0.0f,
        static_cast<float>(s.speed), static_cast<float>(-s.lateralVelocity),
        static_cast<float>(s.verticalVelocity));
    kartkraft_wire::FrameBuilder frame(b);
    frame.add_motion(motion);
    b.Finish(frame.Finish());
    // Copies the finished buffer out, since the builder that owns it is local.
    return std::vector<std::uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

void WriteAcPages(const DriveState& s, std::uint8_t* physics, std::uint8_t* graphics,
                  std::uint8_t* statics) {
    // One counter for the whole process, shared by every call; the graphics page gets the same
    // value as the physics page.
    static std::int32_t packet = 0;
    Put(physics, 0, ++packet);
    PutF(physics, 4, s.throttle);
    PutF(physics, 8, s.brake);
    PutF(physics, 12, s.fuel);
    // Gear plus one: reverse (-1) is 0, neutral 1, first 2.
    Put<std::int32_t>(physics, 16, s.gear + 1);  // 0 reverse, 1 neutral, 2 first
    Put<std::int32_t>(physics, 20, static_cast<std::int32_t>(s.rpm));
    PutF(physics, 24, s.steer);
    PutF(physics, 28, s.speed * 3.6);
    // World velocity: the reader turns it back into the car's frame by the heading.
    const double c = std::cos(s.heading);
    const double sn = std::sin(s.heading);
    const double bLocal = -s.lateralVelocity;
    const double cLocal = s.speed;
    // Rotates the car-frame velocity into the world by the heading: at heading 0, b is -lateral
    // and cw is speed; at heading pi/2, b is speed and cw is the lateral velocity.
    const double b = c * bLocal + sn * cLocal;
    const double cw = c * cLocal - sn * bLocal;
    PutF(physics, 32, -b);
    PutF(physics, 36, s.verticalVelocity);
    PutF(physics, 40, cw);
    PutF(physics, 44, s.lateralG);
    PutF(physics, 48, s.verticalG);
    PutF(physics, 52, s.longitudinalG);
    for (int i = 0; i < 4; ++i)
        PutF(physics, 104 + 4 * i, s.wheelSpeed[i] / kWheelRadius);
    PutF(physics, 208, s.heading);
    PutF(physics, 212, s.pitch);
    PutF(physics, 216, -s.roll);
    PutF(physics, 276, s.boost);
    PutF(physics, 364, s.clutch);

    Put<std::int32_t>(graphics, 0, packet);
    Put<std::int32_t>(graphics, 4, 2);  // live
    Put<std::int32_t>(graphics, 132, s.lap);
    Put<std::int32_t>(graphics, 136, s.position);
    Put<std::int32_t>(graphics, 140, static_cast<std::int32_t>(s.lapTime * 1000.0));
    Put<std::int32_t>(graphics, 148, static_cast<std::int32_t>(s.bestLapTime * 1000.0));
    Put<std::int32_t>(graphics, 160, s.inPit ? 1 : 0);

    // 33 zeroed slots with at most 32 bytes copied, so the last slot always stays a terminator;
    // each name byte is widened to one char16_t.
    char16_t model[33] = {};
    for (std::size_t i = 0; i < s.carName.size() && i < 32; ++i)
        model[i] = s.carName[i];
    std::memcpy(statics + 68, model, sizeof model);
    Put<std::int32_t>(statics, 412, static_cast<std::int32_t>(s.maxRpm));
}

void WriteRace07Block(const DriveState& s, std::uint8_t* block) {
    // rpm per rad/s: 6000 rpm becomes about 628.3.
    constexpr double kRpmPerRadS = 9.549;
    PutF(block, 24, s.rpm / kRpmPerRadS);
    PutF(block, 28, s.maxRpm / kRpmPerRadS);
    PutF(block, 36, s.fuel);
    PutF(block, 44, s.waterTemp);
    PutF(block, 48, s.oilTemp);
    PutF(block, 56, s.speed);
    Put<std::int32_t>(block, 60, s.lap);
    PutF(block, 68, s.lapTime);
    Put<std::int32_t>(block, 80, s.position);
    Put<std::int32_t>(block, 88, s.gear);
    PutF(block, 156, s.pitch);
    PutF(block, 160, -s.heading);
    PutF(block, 164, s.roll);
    PutF(block, 168, s.lateralG * kG);
    PutF(block, 172, -s.verticalG * kG);
    PutF(block, 176, s.longitudinalG * kG);
}

// Each of the three buffer entries at 48 + 16 * i holds a tick count (starting at 0) and then its
// row's offset.
IRacingWriter::IRacingWriter(std::uint8_t* block) : block_(block) {
    Put<std::int32_t>(block_, 0, 2);   // SDK version
    Put<std::int32_t>(block_, 4, 1);   // connected
    Put<std::int32_t>(block_, 8, 60);  // tick rate
    Put<std::int32_t>(block_, 24, kIrVarCount);
    Put<std::int32_t>(block_, 28, kIrVarHeaderOffset);
    Put<std::int32_t>(block_, 32, kIrBuffers);
    Put<std::int32_t>(block_, 36, kIrRowBytes);
    for (int i = 0; i < kIrBuffers; ++i) {
        Put<std::int32_t>(block_, 48 + 16 * i, 0);
        Put<std::int32_t>(block_, 48 + 16 * i + 4, kIrFirstRow + i * kIrRowBytes);
    }
    for (int i = 0; i < kIrVarCount; ++i) {
        // Variable headers are 144 bytes apart; strncpy zero-pads each name to 32 bytes, and the
        // count field is 1.
        std::uint8_t* v = block_ + kIrVarHeaderOffset + 144 * i;
        Put<std::int32_t>(v, 0, kIrVars[i].type);
        Put<std::int32_t>(v, 4, kIrVars[i].offset);
        Put<std::int32_t>(v, 8, 1);
        std::strncpy(reinterpret_cast<char*>(v + 16), kIrVars[i].name, 32);
    }
}

void IRacingWriter::Write(const DriveState& s) {
    ++tick_;
    // The first Write has tick 1 and fills buffer 1, then 2, then 0, and so on.
    const int buffer = tick_ % kIrBuffers;
    std::uint8_t* row = block_ + kIrFirstRow + buffer * kIrRowBytes;
    PutF(row, 0, s.speed);
    PutF(row, 4, s.rpm);
    Put<std::int32_t>(row, 8, s.gear);
    PutF(row, 12, s.speed);              // forward
    PutF(row, 16, s.lateralVelocity);    // left/right
    PutF(row, 20, -s.verticalVelocity);  // up/down
    PutF(row, 24, s.lateralG * kG);
    PutF(row, 28, s.verticalG * kG);
    PutF(row, 32, -s.longitudinalG * kG);
    PutF(row, 36, s.roll);
    PutF(row, 40, -s.pitch);
    PutF(row, 44, s.heading);
    PutF(row, 48, s.waterTemp);
    PutF(row, 52, s.oilTemp);
    PutF(row, 56, s.fuel);
    PutF(row, 60, s.boost);
    Put<std::int32_t>(row, 64, s.lap);
    Put<std::int32_t>(row, 68, s.position);
    PutF(row, 72, s.lapTime);
    PutF(row, 76, s.bestLapTime);
    // The tick count goes last, so a reader never takes a half-written row as new.
    std::atomic_thread_fence(std::memory_order_release);
    Put<std::int32_t>(block_, 48 + 16 * buffer, tick_);
    // Sets connected again, so Write after Disconnect reconnects.
    Put<std::int32_t>(block_, 4, 1);
}

void IRacingWriter::Disconnect() {
    // Write sets this flag back to 1.
    Put<std::int32_t>(block_, 4, 0);
}

}  // namespace player
