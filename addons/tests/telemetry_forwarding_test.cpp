// Copies of the game's datagrams for other tools: the target file, and a built adapter sending
// copies to real loopback sockets while it decodes.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <platform/paths.h>
#include <platform/socket.h>

#include "addon_library_fixture.h"
#include "telemetry_forwarder.h"

namespace {

using addon::ForwardTarget;

constexpr in_addr_t kLoopback = INADDR_LOOPBACK;

/// A port that was free a moment ago (the addon binds it itself, so it cannot use port 0).
uint16_t FreePort() {
    platform::Socket s = platform::Socket::Udp();
    EXPECT_TRUE(s.Bind(kLoopback, 0));
    return s.LocalPort();
}

TEST(TelemetryForwarding, TargetFileLines) {
    struct Case {
        const char* line;
        std::optional<ForwardTarget> target;  // empty: refused
    };
    const Case cases[] = {
        {"127.0.0.1:5300", ForwardTarget{0x7F000001, 5300}},
        {"  10.1.2.3 : 6000\r", ForwardTarget{0x0A010203, 6000}},
        {"192.168.1.20:65535", ForwardTarget{0xC0A80114, 65535}},
        {"172.31.0.1:1", ForwardTarget{0xAC1F0001, 1}},
        {"169.254.3.4:7000", ForwardTarget{0xA9FE0304, 7000}},
        {"localhost:5300", std::nullopt},   // names are not looked up
        {"8.8.8.8:53", std::nullopt},       // not on the LAN
        {"172.32.0.1:5300", std::nullopt},  // just outside 172.16/12
        {"224.0.0.1:5300", std::nullopt},   // multicast
        {"255.255.255.255:5300", std::nullopt},
        {"0.0.0.0:5300", std::nullopt},
        {"127.255.255.255:5300", std::nullopt},  // loopback's broadcast: every send is refused
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:+80", std::nullopt},
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:9999", std::nullopt},  // the adapter's own port
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const auto targets = addon::ParseForwardTargets(
            std::string("# dashboards\n\n") + c.line + "\n", 9999, problems);
        SCOPED_TRACE(c.line);
        if (c.target) {
            ASSERT_EQ(targets.size(), 1u);
            EXPECT_EQ(targets[0].address, c.target->address);
            EXPECT_EQ(targets[0].port, c.target->port);
            EXPECT_TRUE(problems.empty());
        } else {
            EXPECT_TRUE(targets.empty());
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find("line 3"), std::string::npos) << problems[0];
        }
    }
    std::vector<std::string> problems;
    addon::ParseForwardTargets("127.255.255.255:5300\n", 9999, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("broadcast"), std::string::npos) << problems[0];

    // Nine good lines: the ninth is refused, the eight before it kept.
    std::string nine;
    for (int i = 1; i <= 9; ++i)
        nine += "127.0.0.1:" + std::to_string(6000 + i) + "\n";
    problems.clear();
    const auto targets = addon::ParseForwardTargets(nine, 9999, problems);
    ASSERT_EQ(targets.size(), addon::kMaxForwardTargets);
    EXPECT_EQ(targets.back().port, 6008);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line 9"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("more than 8"), std::string::npos) << problems[0];
}

// A copy that cannot be sent is dropped and counted, and the other targets still get theirs.
TEST(TelemetryForwarding, FailedSendsAreCountedNotRetried) {
    platform::Socket receiver = platform::Socket::Udp();
    ASSERT_TRUE(receiver.Bind(kLoopback, 0));
    addon::TelemetryForwarder forwarder;
    // A broadcast address without SO_BROADCAST: the kernel refuses every send at once.
    ASSERT_EQ(forwarder.SetTargets({{0x7FFFFFFF, 5300}, {kLoopback, receiver.LocalPort()}}), 2u);
    const std::uint8_t datagram[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i)
        forwarder.Forward(datagram, sizeof datagram);
    EXPECT_EQ(forwarder.dropped(), 3u);
    EXPECT_EQ(forwarder.sent(), 3u);
    std::uint8_t got[8];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(receiver.WaitReadable(2000), 1);
        EXPECT_EQ(receiver.ReceiveFrom(got, sizeof got), 3);
    }
    forwarder.Clear();
    EXPECT_EQ(forwarder.targetCount(), 0u);
    EXPECT_EQ(forwarder.dropped(), 0u);
}

// The adapters read their forwarding targets from the per-user settings folder: in the addon
// test programs that is a temporary folder of the program's own, never the developer's.
TEST(AddonTestSettings, PerUserFolderIsATemporaryOne) {
    const std::string dir = platform::UserSettingsDir().string();
    const std::string temp = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(dir.rfind(temp, 0), 0u) << dir;
    EXPECT_EQ(dir.find("/.config/"), std::string::npos) << dir;
}

/// Points the settings folder at a fresh directory for one test.
class SettingsFolder {
  public:
    SettingsFolder() {
        dir_ = std::filesystem::temp_directory_path() /
               ("forwarding_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "Norvak" / "ORMIX");
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    ~SettingsFolder() {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string& text) {
        std::ofstream(dir_ / "Norvak" / "ORMIX" / addon::kForwardingFileName) << text;
    }

  private:
    std::filesystem::path dir_;
    std::optional<std::string> old_;
};

std::vector<std::uint8_t> ForzaDatagram(int i) {
    std::vector<std::uint8_t> d(331, 0);
    const float vz = static_cast<float>(i);
    std::memcpy(&d[40], &vz, 4);
    d[330] = static_cast<std::uint8_t>(i);  // unused by the decoder, checked in the copies
    return d;
}

// Three listening tools get every datagram the adapter takes as its game's, byte for byte, and
// nothing else: a stranger's datagrams beside the game's (of another length, or of the game's
// length with a value no car shows) are not copied. A closed port and a tool that never reads do
// not stop it; the bad line, the adapter's own port, a broadcast address and the ninth target
// are refused with a message and the rest used.
TEST(TelemetryForwarding, AdapterCopiesOnlyTheDatagramsItAccepts) {
    SettingsFolder settings;
    const uint16_t gamePort = FreePort();
    const uint16_t closedPort = FreePort();

    const in_addr_t toolAddress[] = {0x7F000001, 0x7F000002, 0x7F000003};
    std::vector<platform::Socket> tools;
    std::string file = "# dashboards\n";
    for (in_addr_t a : toolAddress) {
        tools.push_back(platform::Socket::Udp());
        ASSERT_TRUE(tools.back().Bind(a, 0));
        ASSERT_TRUE(tools.back().SetReceiveBufferSize(1 << 20));
        in_addr na{htonl(a)};
        file += std::string(inet_ntoa(na)) + ":" + std::to_string(tools.back().LocalPort()) + "\n";
    }
    platform::Socket full = platform::Socket::Udp();  // never read
    ASSERT_TRUE(full.Bind(kLoopback, 0));
    ASSERT_TRUE(full.SetReceiveBufferSize(1));
    file += "127.0.0.1:" + std::to_string(closedPort) + "\n";
    file += "127.0.0.1:" + std::to_string(full.LocalPort()) + "\n";
    file += "dashboard on the left\n";                       // line 7
    file += "127.0.0.1:" + std::to_string(gamePort) + "\n";  // line 8
    for (int i = 0; i < 4; ++i)                              // lines 9-12, 12 is the ninth
        file += "127.0.0.9:" + std::to_string(7000 + i) + "\n";
    file += "127.255.255.255:7100\n";  // line 13
    settings.Write(file);

    auto addon = addon_test::LoadAddon(addon_test::AddonPath("addon_forza"));
    ASSERT_TRUE(addon.library);
    tagSETTING_DATA setting{};
    setting.game.GAME_PORT = gamePort;
    testing::internal::CaptureStderr();
    const int opened = addon.fn.InitializeDLL(nullptr, &setting);
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(opened, 1);
    for (const char* line : {"line 7", "line 8", "line 12", "line 13"})
        EXPECT_NE(messages.find(line), std::string::npos) << line << " in:\n" << messages;
    EXPECT_EQ(messages.find("line 11"), std::string::npos) << messages;

    platform::Socket game = platform::Socket::Udp();
    constexpr int kDatagrams = 40;
    platform::Socket stranger = platform::Socket::Udp();
    for (int i = 0; i < kDatagrams; ++i) {
        const std::vector<std::uint8_t> garbage(100, static_cast<std::uint8_t>(i));
        ASSERT_EQ(stranger.SendTo(garbage.data(), garbage.size(), kLoopback, gamePort), 100);
        auto violent = ForzaDatagram(i);
        const float crazy = 1e30f;  // velocity far beyond any car's
        std::memcpy(&violent[40], &crazy, 4);
        ASSERT_EQ(stranger.SendTo(violent.data(), violent.size(), kLoopback, gamePort), 331);
        const auto d = ForzaDatagram(i);
        ASSERT_EQ(game.SendTo(d.data(), d.size(), kLoopback, gamePort), 331);
        PhysicsData out{};
        ASSERT_EQ(addon.fn.GetDataPhysics(u"forzahorizon5.exe", &out), 1) << i;
        EXPECT_EQ(out.motion.localVelZ, -static_cast<double>(i));
    }
    addon.fn.FinalizeDLL();

    for (std::size_t t = 0; t < tools.size(); ++t) {
        for (int i = 0; i < kDatagrams; ++i) {
            std::uint8_t got[512];
            ASSERT_EQ(tools[t].WaitReadable(2000), 1) << "tool " << t << " datagram " << i;
            const int n = tools[t].ReceiveFrom(got, sizeof got);
            ASSERT_EQ(n, 331);
            const auto want = ForzaDatagram(i);
            EXPECT_EQ(std::memcmp(got, want.data(), want.size()), 0) << t << " " << i;
        }
        EXPECT_EQ(tools[t].WaitReadable(0), 0) << "tool " << t << " got more";
    }
}

}  // namespace
