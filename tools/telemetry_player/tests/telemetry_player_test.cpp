// The telemetry player: its drive, its game output read back by the adapters' own decoders, its
// recording format, and the program end to end on loopback under a game's process name.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ormcs_addon/addon_functions.h>
#include <platform/dynamic_library.h>
#include <platform/process.h>
#include <platform/socket.h>
#include <platform/text.h>

#include "ac_decoder.h"
#include "datagram_file.h"
#include "f1_decoder.h"
#include "forza_decoder.h"
#include "game_output.h"
#include "iracing_memory.h"
#include "kartkraft_decoder.h"
#include "race07_decoder.h"
#include "synthetic_drive.h"

namespace {

using player::DriveState;
using player::SyntheticDrive;

// Samples the loop every 50 ms. Every checked value must be finite, the heading must stay within
// [-pi, pi], and each scripted event must appear at least once.
TEST(SyntheticDrive, HasTheScriptedEvents) {
    const SyntheticDrive drive;
    const double loop = drive.loopSeconds();
    EXPECT_GT(loop, 120.0);
    bool lockUp = false, slide = false, stoodInPit = false;
    int upShifts = 0, downShifts = 0;
    int lastGear = drive.At(0).gear;
    for (double t = 0; t < loop; t += 0.05) {
        const DriveState s = drive.At(t);
        for (double v : {s.speed, s.lateralVelocity, s.longitudinalG, s.lateralG, s.heading,
                         s.pitch, s.roll, s.rpm, s.wheelSpeed[0], s.wheelSpeed[3]}) {
            ASSERT_TRUE(std::isfinite(v)) << t;
        }
        // 3.1416 lies just above pi, so a heading wrapped to pi itself passes.
        ASSERT_LE(std::fabs(s.heading), 3.1416);
        // A lock-up counts only under firm braking above 10 m/s, with the front-left wheel below
        // half the car's speed; the drive's locked fronts turn at a quarter of it.
        lockUp = lockUp || (s.brake > 0.5 && s.speed > 10 && s.wheelSpeed[0] < 0.5 * s.speed);
        slide = slide || std::fabs(s.lateralVelocity) > 3.0;
        stoodInPit = stoodInPit || (s.inPit && s.speed == 0.0 && s.gear == 0);
        if (s.gear > lastGear)
            ++upShifts;
        // Dropping to neutral when the car parks is not counted as a change down.
        if (s.gear < lastGear && s.gear > 0)
            ++downShifts;
        lastGear = s.gear;
    }
    EXPECT_TRUE(lockUp);
    EXPECT_TRUE(slide);
    EXPECT_TRUE(stoodInPit);
    EXPECT_GE(upShifts, 5);
    EXPECT_GE(downShifts, 3);
    // The next pass of the loop drives another car.
    EXPECT_NE(drive.At(1.0).carName, drive.At(loop + 1.0).carName);
    EXPECT_EQ(drive.At(1.0).carName, drive.At(2 * loop + 1.0).carName);
}

// Every kind of motion a rig shows comes within the first 20 s: whoever starts the demo sees
// each axis work at once.
TEST(SyntheticDrive, OpeningShowsEveryKindOfMotionWithin20Seconds) {
    // Each entry pairs a label for the failure message with a captureless lambda, which converts
    // to the function pointer. `seen` latches once the test holds at any sample.
    const SyntheticDrive drive;
    struct Seen {
        const char* what;
        bool (*test)(const DriveState&);
        bool seen = false;
    } seen[] = {
        {"acceleration", [](const DriveState& s) { return s.longitudinalG > 0.4; }},
        {"hard braking", [](const DriveState& s) { return s.longitudinalG < -1.0; }},
        {"right-hander", [](const DriveState& s) { return s.lateralG > 0.8; }},
        {"left-hander", [](const DriveState& s) { return s.lateralG < -0.8; }},
        {"kerb or bump", [](const DriveState& s) { return std::fabs(s.verticalG - 1.0) > 0.25; }},
        {"slide", [](const DriveState& s) { return std::fabs(s.lateralVelocity) > 3.0; }},
        {"hill", [](const DriveState& s) { return std::fabs(s.pitch) > 0.04; }},
    };
    // Steps of 0.01 s match the drive's 100 Hz samples, so no short peak such as a kerb jolt is
    // skipped.
    for (double t = 0; t < 20.0; t += 0.01) {
        const DriveState s = drive.At(t);
        for (Seen& k : seen)
            k.seen = k.seen || k.test(s);
    }
    for (const Seen& k : seen)
        EXPECT_TRUE(k.seen) << k.what;
}

// Out on track the car never holds one acceleration for long: no actuator stands still for
// half a minute as it did when a phase meant one steady pull.
TEST(SyntheticDrive, KeepsChangingOnTrack) {
    // A 6 s window starts every second of the loop, and windows near the end run on into the next
    // pass, which At wraps. Windows that touch the pit are skipped; every other window must swing
    // by at least 0.1 g on one axis.
    const SyntheticDrive drive;
    constexpr double kWindow = 6.0;
    for (double from = 0; from < drive.loopSeconds(); from += 1.0) {
        double lowLong = 1e9, highLong = -1e9, lowLat = 1e9, highLat = -1e9;
        bool inPit = false;
        for (double t = from; t < from + kWindow; t += 0.01) {
            const DriveState s = drive.At(t);
            inPit = inPit || s.inPit;
            lowLong = std::min(lowLong, s.longitudinalG);
            highLong = std::max(highLong, s.longitudinalG);
            lowLat = std::min(lowLat, s.lateralG);
            highLat = std::max(highLat, s.lateralG);
        }
        if (inPit)
            continue;
        EXPECT_GE(std::max(highLong - lowLong, highLat - lowLat), 0.1) << "from " << from << " s";
    }
}

/// A moment in the slide, where every axis has something to show.
DriveState SlideMoment() {
    // Scans at 0.1 s for the first sample sliding sideways faster than 3 m/s. If none turns up, it
    // records a failure and returns At(0) so the calling test still runs.
    const SyntheticDrive drive;
    for (double t = 0; t < drive.loopSeconds(); t += 0.1) {
        const DriveState s = drive.At(t);
        if (std::fabs(s.lateralVelocity) > 3.0)
            return s;
    }
    ADD_FAILURE() << "no slide";
    return drive.At(0);
}

// The older datagram carries the gear as the game the player stands for sends it, so the adapter's
// rule for that game gives back the drive's gear in every gear, reverse and neutral included.
TEST(GameOutput, OlderDatagramGearAndPortFollowTheGame) {
    // `process` is the raw name passed to the player's lookup, paths and odd case included, and
    // `exe` is the base name the adapter is given; both must pick the same gear rule.
    struct Case {
        const char* process;
        const char16_t* exe;
        bool gearPlusOne;
        uint16_t port;
    };
    const Case cases[] = {
        {"F1_2010.exe", u"F1_2010.exe", true, 30777},
        {"C:\\Games\\F1 2015\\f1_2015.EXE", u"F1_2015.exe", true, 30777},
        {"/games/F1_2019_dx12.exe", u"F1_2019_dx12.exe", true, 30777},
        {"dirt4.exe", u"dirt4.exe", false, 30777},
        {"grid2_avx.exe", u"grid2_avx.exe", false, 30777},
        {"WRCG.exe", u"WRCG.exe", false, 20777},
        {"F1_2020.exe", u"F1_2020.exe", false, 20777},
        {"", u"dirt2.exe", false, 30777},  // no name: the DiRT and GRID form
    };
    const SyntheticDrive drive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.process);
        const player::CodemastersGame game = player::CodemastersGameFor(c.process);
        EXPECT_EQ(game.gearPlusOne, c.gearPlusOne);
        EXPECT_EQ(game.factoryPort, c.port);
        // Only the rest of the state at 20 s matters, since the gear is overwritten. Reverse,
        // neutral and three forward gears each make the round trip.
        DriveState s = drive.At(20.0);
        for (int gear : {-1, 0, 1, 2, 6}) {
            s.gear = gear;
            const auto datagram = player::EncodeCodemastersDatagram(s, game.gearPlusOne);
            addon::f1::LapState lap;
            PhysicsData d{};
            ASSERT_TRUE(addon::f1::DecodeDatagram(addon::ByteView(datagram.data(), datagram.size()),
                                                  addon::f1::RulesForExe(c.exe), lap, d));
            EXPECT_EQ(d.status.gear, gear);
        }
    }
}

// One sliding state goes through each UDP encoder and back through the adapter's decoder. The
// decoded forward velocity is negative Z, and the lateral force is in m/s², 9.8 per g.
TEST(GameOutput, UdpFormatsDecodeToTheDrive) {
    const DriveState s = SlideMoment();
    addon::f1::LapState lap;
    PhysicsData d{};

    auto motion = player::EncodeF1MotionPacket(s);
    ASSERT_TRUE(
        addon::f1::DecodeDatagram(addon::ByteView(motion.data(), motion.size()), {}, lap, d));
    EXPECT_NEAR(d.motion.localVelZ, -s.speed, 1e-4);
    EXPECT_NEAR(d.motion.localVelX, s.lateralVelocity, 1e-4);
    EXPECT_NEAR(d.motion.gX, 9.8 * s.lateralG, 1e-4);
    EXPECT_NEAR(d.motion.yaw, s.heading, 1e-6);

    // The car telemetry and participants packets give no sample of their own, but the player's
    // speed, gear, engine rate and team for the motion packets after them.
    addon::f1::PlayerCar car;
    auto telemetry = player::EncodeF1TelemetryPacket(s);
    auto participants = player::EncodeF1ParticipantsPacket(s);
    d = PhysicsData{};
    EXPECT_FALSE(addon::f1::DecodeDatagram(addon::ByteView(telemetry.data(), telemetry.size()), {},
                                           lap, car, d));
    EXPECT_FALSE(addon::f1::DecodeDatagram(
        addon::ByteView(participants.data(), participants.size()), {}, lap, car, d));
    d = PhysicsData{};
    // Speed is compared in km/h, hence the factor 3.6, and the team name must match F1TeamOf for
    // the same state.
    ASSERT_TRUE(
        addon::f1::DecodeDatagram(addon::ByteView(motion.data(), motion.size()), {}, lap, car, d));
    EXPECT_NEAR(d.status.speed, s.speed * 3.6, 0.5);
    EXPECT_EQ(d.status.gear, s.gear);
    EXPECT_NEAR(d.status.rpm, s.rpm, 0.5);
    EXPECT_EQ(std::u16string(d.status.name),
              u"team " + platform::Utf8ToUtf16(std::to_string(player::F1TeamOf(s))));

    // Encoded with the default gear rule and decoded with the rules of a title that sends the gear
    // as it is, so the gear must match.
    auto old = player::EncodeCodemastersDatagram(s);
    d = PhysicsData{};
    ASSERT_TRUE(addon::f1::DecodeDatagram(addon::ByteView(old.data(), old.size()),
                                          addon::f1::RulesForExe(u"dirt4.exe"), lap, d));
    EXPECT_NEAR(d.motion.yaw, s.heading, 1e-4);
    EXPECT_NEAR(d.motion.localVelZ, -s.speed, 1e-3);
    EXPECT_NEAR(d.motion.localVelX, s.lateralVelocity, 1e-3);
    EXPECT_EQ(d.status.gear, s.gear);
    EXPECT_NEAR(d.status.rpm, s.rpm, 0.01);

    auto forza = player::EncodeForzaDatagram(s);
    d = PhysicsData{};
    ASSERT_TRUE(addon::forza::DecodeDatagram(addon::ByteView(forza.data(), forza.size()), d));
    // The expected name depends on which of the two cars the slide moment falls in.
    EXPECT_EQ(std::u16string(d.status.name), s.carName == "demo_gt3" ? u"car 2010" : u"car 3020");
    EXPECT_NEAR(d.motion.localVelZ, -s.speed, 1e-4);
    EXPECT_NEAR(d.motion.localVelX, s.lateralVelocity, 1e-4);
    EXPECT_NEAR(d.motion.yaw, s.heading, 1e-6);

    auto kart = player::EncodeKartKraftFrame(s);
    d = PhysicsData{};
    ASSERT_TRUE(addon::kartkraft::DecodeDatagram(addon::ByteView(kart.data(), kart.size()), d));
    EXPECT_NEAR(d.motion.localVelZ, -s.speed, 1e-4);
    EXPECT_NEAR(d.motion.gX, 9.8 * s.lateralG, 1e-3);
}

// The writers fill plain vectors, so the blocks are checked without creating named shared memory.
TEST(GameOutput, SharedMemoryBlocksDecodeToTheDrive) {
    const DriveState s = SlideMoment();
    std::vector<uint8_t> physics(player::kAcPhysicsBytes), graphics(player::kAcGraphicsBytes),
        statics(player::kAcStaticBytes);
    player::WriteAcPages(s, physics.data(), graphics.data(), statics.data());
    addon::ac::PitState pit;
    PhysicsData d{};
    ASSERT_TRUE(addon::ac::DecodePages(addon::ByteView(physics.data(), physics.size()),
                                       addon::ByteView(graphics.data(), graphics.size()),
                                       addon::ByteView(statics.data(), statics.size()), 1000, pit,
                                       d));
    EXPECT_NEAR(d.motion.localVelZ, -s.speed, 1e-3);
    EXPECT_NEAR(d.motion.localVelX, s.lateralVelocity, 1e-3);
    EXPECT_EQ(d.status.gear, s.gear);
    EXPECT_EQ(std::u16string(d.status.name), std::u16string(s.carName.begin(), s.carName.end()));

    std::vector<uint8_t> race(player::kRace07Bytes);
    player::WriteRace07Block(s, race.data());
    d = PhysicsData{};
    ASSERT_TRUE(addon::race07::DecodeBlock(addon::ByteView(race.data(), race.size()), d));
    EXPECT_NEAR(d.status.speed, 3.6 * s.speed, 1e-3);
    EXPECT_NEAR(d.status.rpm, s.rpm, 0.1);

    std::vector<uint8_t> ir(player::kIRacingBytes);
    player::IRacingWriter writer(ir.data());
    const addon::ByteView view(ir.data(), ir.size());
    addon::iracing::RowReader reader;
    writer.Write(s);
    auto header = addon::iracing::ReadHeader(view);
    ASSERT_TRUE(header);
    const char* names[] = {"Speed", "Gear"};
    std::int32_t offsets[2];
    ASSERT_TRUE(addon::iracing::FindVariables(addon::iracing::ViewSource(view), *header, names,
                                              offsets, 2));
    ASSERT_GE(offsets[0], 0);
    ASSERT_GE(offsets[1], 0);
    reader.Track(offsets, 2);
    EXPECT_FALSE(reader.ReadLatest(view, *header));  // learns the tick
    // A second Write moves the tick on. The header must be read again to see it, and only then
    // does ReadLatest give the row.
    writer.Write(s);
    header = addon::iracing::ReadHeader(view);
    ASSERT_TRUE(reader.ReadLatest(view, *header));
    EXPECT_NEAR(reader.Value<float>(0), s.speed, 1e-4);
    EXPECT_EQ(reader.Value<std::int32_t>(1), s.gear);
}

// Writes two records, one of them empty, and reads back the header, both records and the end.
// Three bad inputs must each fail to read: a file with another header, a record whose size no read
// can supply, and a record whose size runs past the three bytes that follow.
TEST(DatagramFile, RoundTripAndDamage) {
    std::stringstream file;
    ASSERT_TRUE(player::WriteFileHeader(file));
    ASSERT_TRUE(player::WriteDatagram(file, {5, {1, 2, 3}}));
    ASSERT_TRUE(player::WriteDatagram(file, {17, {}}));
    ASSERT_TRUE(player::ReadFileHeader(file));
    auto a = player::ReadDatagram(file);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->timeMs, 5u);
    EXPECT_EQ(a->bytes, (std::vector<uint8_t>{1, 2, 3}));
    auto b = player::ReadDatagram(file);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->bytes.empty());
    EXPECT_FALSE(player::ReadDatagram(file));

    std::stringstream notOurs("NOTAFILE");
    EXPECT_FALSE(player::ReadFileHeader(notOurs));
    std::string huge = "ORMTLM01";
    huge += std::string("\0\0\0\0\xff\xff\xff\x7f", 8);
    std::stringstream damaged(huge);
    ASSERT_TRUE(player::ReadFileHeader(damaged));
    EXPECT_FALSE(player::ReadDatagram(damaged));
    std::stringstream cut(std::string("ORMTLM01") + std::string("\0\0\0\0\x10\0\0\0abc", 11));
    ASSERT_TRUE(player::ReadFileHeader(cut));
    EXPECT_FALSE(player::ReadDatagram(cut));
}

// ---- the program ----

uint16_t FreePort() {
    // Binding to port 0 lets the system pick an unused loopback port. The socket closes on return,
    // leaving the port free for the next process to bind it.
    platform::Socket s = platform::Socket::Udp();
    EXPECT_TRUE(s.Bind(INADDR_LOOPBACK, 0));
    return s.LocalPort();
}

/// Starts the player; with `output`, its standard output is readable there.
pid_t Start(std::vector<std::string> args, int* output = nullptr) {
    // RIG_BIN_DIR is the build-time directory of the built programs. Returns -1 if pipe or fork
    // fails, otherwise the child's pid.
    const std::string exe = std::string(RIG_BIN_DIR) + "/telemetry_player";
    int out[2] = {-1, -1};
    if (output != nullptr && pipe(out) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (output != nullptr) {
            // The child points its standard output into the pipe and closes both original ends, so
            // it holds the pipe only through stdout.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only if execv fails; _exit keeps the child from running the rest of the test.
        _exit(127);
    }
    if (output != nullptr) {
        // The parent closes its write end so that read returns 0 once the child exits and the pipe
        // drains.
        close(out[1]);
        *output = out[0];
    }
    return pid;
}

/// Reads `fd` until a line holding `text` arrives (at most about 20 s).
bool WaitForLine(int fd, const std::string& text) {
    // Text is gathered across reads because a line can arrive split. Polling at most 200 times for
    // 100 ms each bounds the wait, and end of file or a read error gives false at once.
    std::string seen;
    for (int i = 0; i < 200; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find(text) != std::string::npos)
            return true;
    }
    return false;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by an unhandled signal gives -1; a player that turns SIGTERM into a normal
    // stop exits 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TelemetryPlayerProgram, PlaysF1UnderTheGameNameToTheAddon) {
    // The adapter library gets the free port, so it listens where the player will send;
    // InitializeDLL must return 1.
    auto lib = platform::DynamicLibrary::Open(std::string(RIG_BIN_DIR) + "/addon/addon_f1.so");
    ASSERT_TRUE(lib);
    AddonFunctions fn;
    ASSERT_TRUE(ResolveAddonFunctions([&](const char* n) { return lib->Symbol(n); }, fn));
    const uint16_t port = FreePort();
    tagSETTING_DATA setting{};
    setting.game.GAME_PORT = port;
    ASSERT_EQ(fn.InitializeDLL(nullptr, &setting), 1);

    // A Windows path as process name checks that only its base name, F1_2020.exe, shows in the
    // process list. The 20 s duration ends the player even if the test stops early.
    const pid_t pid = Start({"f1", "--port", std::to_string(port), "--rate", "100", "--duration",
                             "20", "--process-name", "C:\\Games\\F1 2020\\F1_2020.exe"});
    ASSERT_GT(pid, 0);
    bool found = false;
    // Polls up to 500 times at 20 ms, about 10 s, since the name appears only after the player has
    // restarted itself.
    for (int i = 0; i < 500 && !found; ++i) {
        for (const auto& p : platform::ListProcesses()) {
            found = found || (p.pid == pid && p.name == "F1_2020.exe");
        }
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(found) << "the player did not show as F1_2020.exe";

    int samples = 0;
    PhysicsData d{};
    // Counts each call that yields a sample and stops at five or after 100 calls.
    for (int i = 0; i < 100 && samples < 5; ++i)
        samples += fn.GetDataPhysics(u"f1_2020.exe", &d);
    EXPECT_EQ(samples, 5);
    EXPECT_TRUE(std::isfinite(d.motion.yaw));
    // The participants packet came first: every sample names the player's car.
    EXPECT_EQ(std::u16string(d.status.name).rfind(u"team ", 0), 0u);
    fn.FinalizeDLL();
    // SIGTERM stops the player before its 20 s run out, and exit code 0 shows the signal ended the
    // run as a normal stop.
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0);
}

TEST(TelemetryPlayerProgram, RecordsAndPlaysBack) {
    // The pid in the name keeps parallel runs of the test from sharing one file.
    const std::string file =
        ::testing::TempDir() + "/player_recording_" + std::to_string(getpid()) + ".bin";
    const uint16_t recordPort = FreePort();
    int recorderOut = -1;
    // The 30 s duration only bounds the recorder in case the SIGTERM below never arrives.
    const pid_t recorder =
        Start({"record", "--port", std::to_string(recordPort), "--file", file, "--duration", "30"},
              &recorderOut);
    ASSERT_GT(recorder, 0);
    // The recorder says on its output when it listens.
    ASSERT_TRUE(WaitForLine(recorderOut, "listening"));
    platform::Socket sender = platform::Socket::Udp();
    // Five datagrams of 10 to 50 bytes, each filled with its own number, are sent 10 ms apart.
    for (uint8_t i = 1; i <= 5; ++i) {
        std::vector<uint8_t> d(static_cast<std::size_t>(i) * 10, i);
        sender.SendTo(d.data(), d.size(), INADDR_LOOPBACK, recordPort);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Sent on loopback means queued at the recorder, which writes its queue before it stops.
    kill(recorder, SIGTERM);
    ASSERT_EQ(Wait(recorder), 0);
    close(recorderOut);

    platform::Socket receiver = platform::Socket::Udp();
    ASSERT_TRUE(receiver.Bind(INADDR_LOOPBACK, 0));
    const pid_t playerPid =
        Start({"play", "--file", file, "--port", std::to_string(receiver.LocalPort())});
    std::vector<int> sizes;
    // Waits up to 50 times for 100 ms each for the five replayed datagrams, whose sizes must come
    // back in the recorded order.
    for (int i = 0; i < 50 && sizes.size() < 5; ++i) {
        if (receiver.WaitReadable(100) <= 0)
            continue;
        uint8_t buffer[256];
        const int n = receiver.ReceiveFrom(buffer, sizeof buffer);
        if (n > 0)
            sizes.push_back(n);
    }
    EXPECT_EQ(sizes, (std::vector<int>{10, 20, 30, 40, 50}));
    EXPECT_EQ(Wait(playerPid), 0);
    std::remove(file.c_str());
}

}  // namespace
