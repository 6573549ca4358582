// The three UDP addons driven through their exports with real datagrams on loopback.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <platform/socket.h>

#include "addon_library_fixture.h"
#include "kartkraft_frame_generated.h"

namespace {

using addon_test::AddonPath;
using addon_test::LoadAddon;

constexpr in_addr_t kLoopback = INADDR_LOOPBACK;

/// A port that was free a moment ago (the addon binds it itself, so it cannot use port 0).
uint16_t FreePort() {
    platform::Socket s = platform::Socket::Udp();
    EXPECT_TRUE(s.Bind(kLoopback, 0));
    return s.LocalPort();
}

class UdpAddon {
  public:
    explicit UdpAddon(const char* library) : addon_(LoadAddon(AddonPath(library))) {
        EXPECT_TRUE(addon_.library);
        sender_ = platform::Socket::Udp();
    }
    ~UdpAddon() {
        if (addon_.library)
            fn().FinalizeDLL();
    }
    const AddonFunctions& fn() const { return addon_.fn; }

    int Initialize(uint16_t port, int bufferSize = 0) {
        port_ = port;
        std::memset(&setting_, 0, sizeof setting_);
        setting_.game.GAME_PORT = port;
        setting_.game.GAME_DATA_BUFF_SIZE = bufferSize;
        return fn().InitializeDLL(nullptr, &setting_);
    }
    void Send(const std::vector<uint8_t>& datagram) {
        ASSERT_EQ(sender_.SendTo(datagram.data(), datagram.size(), kLoopback, port_),
                  static_cast<int>(datagram.size()));
    }
    int Poll(const char16_t* exe, PhysicsData& out) {
        std::memset(&out, 0x5A, sizeof out);  // the addon must clear it
        return fn().GetDataPhysics(exe, &out);
    }

  private:
    addon_test::LoadedAddon addon_;
    platform::Socket sender_;
    tagSETTING_DATA setting_{};
    uint16_t port_ = 0;
};

std::vector<uint8_t> F1Packet2020(uint8_t id, float yaw) {
    std::vector<uint8_t> d(1464, 0);
    const uint16_t format = 2020;
    std::memcpy(d.data(), &format, 2);
    d[4] = 1;
    d[5] = id;
    d[22] = 0;
    std::memcpy(&d[24 + 48], &yaw, 4);
    return d;
}

TEST(UdpAddons, F1ThroughTheExports) {
    UdpAddon f1("addon_f1");
    PhysicsData out;
    EXPECT_EQ(f1.Poll(u"f1_2020.exe", out), 0);  // no socket yet
    EXPECT_EQ(f1.fn().InitializeDLL(nullptr, nullptr), 0);
    ASSERT_EQ(f1.Initialize(FreePort()), 1);

    // Car telemetry (id 6) is consumed and the motion packet behind it decoded in one poll.
    f1.Send(F1Packet2020(6, 9.0f));
    f1.Send(F1Packet2020(0, 0.5f));
    ASSERT_EQ(f1.Poll(u"f1_2020.exe", out), 1);
    EXPECT_EQ(out.motion.yaw, 0.5);
    EXPECT_EQ(out.status.speed, 0.0);
    EXPECT_EQ(out.motion.heaveFL, 0.0);

    // Over 2048 bytes: the receive fails and the poll gives nothing; the next one is fine.
    f1.Send(std::vector<uint8_t>(3000, 0x11));
    EXPECT_EQ(f1.Poll(u"f1_2020.exe", out), 0);
    addon_test::LetTheChangeGateCreditItsLongest();
    f1.Send(F1Packet2020(0, 0.25f));
    ASSERT_EQ(f1.Poll(u"f1_2020.exe", out), 1);
    EXPECT_EQ(out.motion.yaw, 0.25);

    // Ten datagrams without a sample end the poll; the eleventh waits for the next poll.
    for (int i = 0; i < 10; ++i)
        f1.Send(std::vector<uint8_t>(static_cast<std::size_t>(i + 1), 7));
    f1.Send(F1Packet2020(0, 0.125f));
    addon_test::LetTheChangeGateCreditItsLongest();
    EXPECT_EQ(f1.Poll(u"f1_2020.exe", out), 0);
    const PhysicsData zero{};
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
    ASSERT_EQ(f1.Poll(u"f1_2020.exe", out), 1);
    EXPECT_EQ(out.motion.yaw, 0.125);

    // Nothing queued: 0 after the wait.
    EXPECT_EQ(f1.Poll(u"f1_2020.exe", out), 0);
}

/// True when `fd` becomes readable within five seconds (the host's wait, with a generous bound).
bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) == 1 && (p.revents & POLLIN) != 0;
}

/// Milliseconds `call` took.
template <typename Call>
double MillisecondsOf(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A host that waits on the socket itself gets its descriptor; the data call then takes what has
// arrived and never waits, a datagram without motion is consumed at once, and reopening the
// port (a new InitializeDLL) gives the wait back to the addon until the host asks again.
TEST(UdpAddons, HostThatWaitsOnTheSocketGetsItsDescriptor) {
    UdpAddon f1("addon_f1");
    ASSERT_NE(f1.fn().GetDataWaitDescriptor, nullptr);
    EXPECT_EQ(f1.fn().GetDataWaitDescriptor(), -1) << "no socket yet";
    ASSERT_EQ(f1.Initialize(FreePort()), 1);
    const int fd = f1.fn().GetDataWaitDescriptor();
    ASSERT_GE(fd, 0);

    // Nothing sent: twenty polls together take less than one poll's own wait would.
    PhysicsData out;
    const double silent = MillisecondsOf([&] {
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(f1.Poll(u"f1_2020.exe", out), 0);
    });
    EXPECT_LT(silent, 20.0 * 100.0);

    // Car telemetry only: consumed, no sample, nothing left to read.
    f1.Send(F1Packet2020(6, 9.0f));
    ASSERT_TRUE(Readable(fd));
    EXPECT_EQ(f1.Poll(u"f1_2020.exe", out), 0);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the datagram was taken";

    f1.Send(F1Packet2020(0, 0.5f));
    ASSERT_TRUE(Readable(fd));
    ASSERT_EQ(f1.Poll(u"f1_2020.exe", out), 1);
    EXPECT_EQ(out.motion.yaw, 0.5);

    // Reopened: the addon waits for the game again (its 100 ms) until asked for the socket.
    ASSERT_EQ(f1.Initialize(FreePort()), 1);
    EXPECT_GE(MillisecondsOf([&] { EXPECT_EQ(f1.Poll(u"f1_2020.exe", out), 0); }), 90.0);
    EXPECT_GE(f1.fn().GetDataWaitDescriptor(), 0);
    f1.fn().FinalizeDLL();
    EXPECT_EQ(f1.fn().GetDataWaitDescriptor(), -1) << "closed";
}

TEST(UdpAddons, SocketLifecycle) {
    UdpAddon f1("addon_f1");
    const uint16_t port = FreePort();
    ASSERT_EQ(f1.Initialize(port, 6144), 1);
    // A second InitializeDLL without FinalizeDLL rebinds the same port.
    ASSERT_EQ(f1.Initialize(port, 6144), 1);
    PhysicsData out;
    f1.Send(F1Packet2020(0, 1.0f));
    EXPECT_EQ(f1.Poll(u"F1_2020.exe", out), 1);
    f1.fn().FinalizeDLL();
    f1.fn().FinalizeDLL();  // no effect the second time
    EXPECT_EQ(f1.Poll(u"F1_2020.exe", out), 0);

    // A port someone else holds: InitializeDLL fails.
    platform::Socket holder = platform::Socket::Udp();
    ASSERT_TRUE(holder.Bind(INADDR_ANY, 0));
    EXPECT_EQ(f1.Initialize(holder.LocalPort()), 0);
}

/// A 2020 or 2021 packet of the player at index 1: car telemetry (id 6) or participants (id 4).
std::vector<uint8_t> F1PlayerCarPacket(uint16_t format, uint8_t id) {
    const bool y2021 = format == 2021;
    std::vector<uint8_t> d(id == 6 ? (y2021 ? 1347 : 1307) : (y2021 ? 1257 : 1213), 0);
    std::memcpy(d.data(), &format, 2);
    d[4] = 1;
    d[5] = id;
    d[22] = 1;  // the player's car is the second one
    if (id == 6) {
        const std::size_t car = 24 + (y2021 ? 60 : 58);
        const uint16_t speed = 212, rpm = 11800;
        std::memcpy(&d[car], &speed, 2);
        d[car + 15] = static_cast<uint8_t>(int8_t{-1});  // reverse
        std::memcpy(&d[car + 16], &rpm, 2);
        d[24 + 15] = 7;  // the other car's gear, never the player's
    } else {
        d[24] = 20;                                       // active cars
        d[25 + (y2021 ? 56 : 54) + (y2021 ? 3 : 2)] = 7;  // the player's team
        d[25 + (y2021 ? 3 : 2)] = 4;                      // the other car's team
    }
    return d;
}

std::vector<uint8_t> F1Motion(uint16_t format, float yaw) {
    std::vector<uint8_t> d = F1Packet2020(0, 0.0f);
    std::memcpy(d.data(), &format, 2);
    d[22] = 1;
    std::memcpy(&d[24 + 60 + 48], &yaw, 4);
    return d;
}

// The motion packet has no speed, gear or car: the addon takes them from the car telemetry and
// participants packets the game sends beside it, so the rig, its clients and per-car motions
// see the player's car. A new connection forgets the last game's car.
TEST(UdpAddons, F1NamesThePlayersTeamAndCarriesSpeedAndGear) {
    for (uint16_t format : {uint16_t{2020}, uint16_t{2021}}) {
        SCOPED_TRACE(format);
        UdpAddon f1("addon_f1");
        ASSERT_EQ(f1.Initialize(FreePort()), 1);
        PhysicsData out;
        f1.Send(F1Motion(format, 0.5f));
        ASSERT_EQ(f1.Poll(u"f1_2020.exe", out), 1);
        EXPECT_EQ(out.status.name[0], u'\0');
        EXPECT_EQ(out.status.speed, 0.0);

        f1.Send(F1PlayerCarPacket(format, 4));
        f1.Send(F1PlayerCarPacket(format, 6));
        f1.Send(F1Motion(format, 0.5f));
        ASSERT_EQ(f1.Poll(u"f1_2020.exe", out), 1);
        EXPECT_EQ(std::u16string(out.status.name), u"team 7");
        EXPECT_EQ(out.status.speed, 212.0);
        EXPECT_EQ(out.status.gear, -1);
        EXPECT_EQ(out.status.rpm, 11800.0);
        EXPECT_EQ(out.motion.yaw, 0.5);

        // Kept for the next motion packets, until the connection starts afresh.
        f1.Send(F1Motion(format, 0.5f));
        ASSERT_EQ(f1.Poll(u"f1_2020.exe", out), 1);
        EXPECT_EQ(std::u16string(out.status.name), u"team 7");
        ASSERT_EQ(f1.Initialize(FreePort()), 1);
        f1.Send(F1Motion(format, 0.5f));
        ASSERT_EQ(f1.Poll(u"f1_2020.exe", out), 1);
        EXPECT_EQ(out.status.name[0], u'\0');
        EXPECT_EQ(out.status.speed, 0.0);
    }
}

TEST(UdpAddons, ForzaSkipsShortDatagramsAndReadsLongerOnes) {
    UdpAddon forza("addon_forza");
    ASSERT_EQ(forza.Initialize(FreePort()), 1);
    std::vector<uint8_t> longer(331, 0);
    const float vz = 12.0f;
    std::memcpy(&longer[40], &vz, 4);
    forza.Send(std::vector<uint8_t>(231, 0));
    forza.Send(longer);
    PhysicsData out;
    ASSERT_EQ(forza.Poll(u"forzahorizon5.exe", out), 1);
    EXPECT_EQ(out.motion.localVelZ, -12.0);
    EXPECT_EQ(out.status.speed, 0.0);
    EXPECT_EQ(out.status.name[0], u'\0') << "car ordinal 0: no car";
    // The car ordinal names the car.
    const int32_t ordinal = 3020;
    std::memcpy(&longer[212], &ordinal, 4);
    forza.Send(longer);
    ASSERT_EQ(forza.Poll(u"forzahorizon5.exe", out), 1);
    EXPECT_EQ(std::u16string(out.status.name), u"car 3020");
    forza.Send(std::vector<uint8_t>(100, 0));
    EXPECT_EQ(forza.Poll(u"forzahorizon5.exe", out), 0);
}

TEST(UdpAddons, KartKraftFrames) {
    UdpAddon kart("addon_kartkraft");
    ASSERT_EQ(kart.Initialize(FreePort()), 1);
    flatbuffers::FlatBufferBuilder empty;
    kartkraft_wire::FrameBuilder frame(empty);
    empty.Finish(frame.Finish());
    kart.Send(
        std::vector<uint8_t>(empty.GetBufferPointer(), empty.GetBufferPointer() + empty.GetSize()));
    PhysicsData out;
    ASSERT_EQ(kart.Poll(u"project_k.exe", out), 1);
    const PhysicsData zero{};
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);  // no motion table: zeros, not -1

    flatbuffers::FlatBufferBuilder b;
    auto motion = kartkraft_wire::CreateMotion(b, 10.0f, 0, 0, 0, 0, 0, 0, 5.0f);
    kartkraft_wire::FrameBuilder withMotion(b);
    withMotion.add_motion(motion);
    b.Finish(withMotion.Finish());
    addon_test::LetTheChangeGateCreditItsLongest();
    kart.Send(std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()));
    ASSERT_EQ(kart.Poll(u"project_k.exe", out), 1);
    EXPECT_DOUBLE_EQ(out.motion.pitch, 0.0174444444 * 10.0);
    EXPECT_EQ(out.motion.localVelZ, -5.0);
    EXPECT_EQ(out.status.rpm, -1.0);

    kart.Send(std::vector<uint8_t>(40, 0xEE));  // does not verify
    EXPECT_EQ(kart.Poll(u"project_k.exe", out), 0);
}

}  // namespace
