// The driver's threads against the console simulator on loopback, with a motion library that
// only counts: connecting, records reaching the library, disconnecting, reconnecting after a
// run of undecryptable packets, datagrams from elsewhere changing nothing, the console going
// quiet, the rig line, and the emergency stop.
#include <atomic>
#include <cstring>
#include <thread>

#include "driver_fixture.h"
#include "record_exchange.h"

namespace {

using gttest::WaitFor;

std::atomic<int> gOpenResult{0};
std::atomic<int> gOpens{0};
std::atomic<int> gSends{0};
std::atomic<int> gCloses{0};

int CountingOpen() {
    gOpens.fetch_add(1);
    return gOpenResult.load();
}
int CountingSend(const GtMotionRecord* r) {
    EXPECT_EQ(r->always2, 2);
    gSends.fetch_add(1);
    return 0;
}
void CountingClose() {
    gCloses.fetch_add(1);
}

class GtDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gOpenResult = 0;
        gOpens = gSends = gCloses = 0;
        receivePort_ = gttest::FreeUdpPort();
        console_ = std::make_unique<gtsim::ConsoleSim>(gttest::ConsoleFor(receivePort_));
        ASSERT_TRUE(console_->Open());
        console_->Start();
    }

    std::unique_ptr<gtlink::Driver> MakeDriver() {
        gtlink::DriverOptions o;
        o.heartbeatPort = console_->port();
        o.receivePort = receivePort_;
        o.packetWaitMs = 1000;
        o.targetPollMs = 100;
        o.openRetryMs = 200;
        auto driver = std::make_unique<gtlink::Driver>(
            o, gtlink::MotionApi{&CountingOpen, &CountingSend, &CountingClose}, status_.Callback());
        driver->SetRigStatusCallback(rig_.Callback());
        return driver;
    }

    std::uint16_t receivePort_ = 0;
    std::unique_ptr<gtsim::ConsoleSim> console_;
    gttest::StatusLog status_;
    gttest::StatusLog rig_;
};

TEST_F(GtDriverTest, ConnectSendsRecordsAndDisconnectStops) {
    auto driver = MakeDriver();
    driver->Start();
    EXPECT_TRUE(driver->motionReady());
    ASSERT_TRUE(driver->Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([] { return gSends.load() >= 10; }));
    const auto texts = status_.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Connect to 127.0.0.2...");
    EXPECT_EQ(texts[1], "Connected");

    driver->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return status_.last() == "Disconnected"; }));
    const auto heartbeats = console_->heartbeats();
    platform::SleepMs(300);  // an idle driver sends no more heartbeats
    EXPECT_EQ(console_->heartbeats(), heartbeats);
    EXPECT_EQ(driver->connections(), 1u);

    driver->Finalize();
    EXPECT_EQ(gCloses.load(), 1);
}

// A damaged or forged packet from the console's own address must not end the connection; a
// console that speaks the other protocol (nothing decrypts) must.
TEST_F(GtDriverTest, OnlyARunOfUndecryptablePacketsEndsTheConnection) {
    auto driver = MakeDriver();
    driver->Start();
    ASSERT_TRUE(driver->Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return status_.Count("Connected") == 1; }));

    for (int bad : {1, 59}) {
        const std::uint64_t ignored = driver->ignoredDatagrams();
        console_->SendWrongMagic(bad);
        ASSERT_TRUE(WaitFor([&] { return driver->ignoredDatagrams() >= ignored + bad; })) << bad;
        const int sends = gSends.load();
        ASSERT_TRUE(WaitFor([&] { return gSends.load() > sends + 5; })) << bad;
        EXPECT_EQ(driver->connections(), 1u) << bad;
        EXPECT_EQ(status_.last(), "Connected") << bad;
    }

    console_->SendWrongMagic(60);
    ASSERT_TRUE(
        WaitFor([&] { return status_.Count("Disconnected: the packets do not decrypt") == 1; }));
    ASSERT_TRUE(WaitFor([&] { return status_.last() == "Connected"; }));
    EXPECT_EQ(driver->connections(), 2u);
    const int sends = gSends.load();
    ASSERT_TRUE(WaitFor([&] { return gSends.load() > sends; }));
}

// A full-size datagram from the console's address but another port is not the console's: it is
// ignored, the connection and the records go on.
TEST_F(GtDriverTest, DatagramFromAnotherPortOfTheConsolesAddressIsIgnored) {
    auto driver = MakeDriver();
    driver->Start();
    ASSERT_TRUE(driver->Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return status_.last() == "Connected"; }));

    platform::Socket forger = platform::Socket::Udp();
    ASSERT_TRUE(forger.Bind(gttest::kConsole, 0));
    std::uint8_t junk[gtlink::kPacketBytes];
    for (std::size_t i = 0; i < sizeof junk; ++i)
        junk[i] = static_cast<std::uint8_t>(i * 37 + 11);
    ASSERT_EQ(forger.SendTo(junk, sizeof junk, 0x7F000001, receivePort_),
              static_cast<int>(sizeof junk));
    ASSERT_TRUE(WaitFor([&] { return driver->ignoredDatagrams() >= 1; }));
    const int sends = gSends.load();
    ASSERT_TRUE(WaitFor([&] { return gSends.load() > sends + 5; }));
    EXPECT_EQ(driver->connections(), 1u);
    EXPECT_EQ(status_.Count("Disconnected"), 0);
}

// The console goes quiet: both lines say so (the rig at its centre, which the library does on
// its own once the records stop), and both come back when the packets do.
TEST_F(GtDriverTest, SilentConsoleShowsOnBothLinesUntilPacketsReturn) {
    auto driver = MakeDriver();
    driver->Start();
    ASSERT_TRUE(driver->Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return rig_.last() == "Following the console"; }));
    EXPECT_EQ(status_.last(), "Connected");

    console_->SetSending(false);
    ASSERT_TRUE(WaitFor([&] { return status_.last() == "Connected, no packets"; }));
    ASSERT_TRUE(WaitFor([&] { return rig_.last() == "At centre: no packets from the console"; }));
    const int sends = gSends.load();
    platform::SleepMs(200);
    EXPECT_EQ(gSends.load(), sends);
    EXPECT_EQ(driver->connections(), 1u);

    console_->SetSending(true);
    ASSERT_TRUE(WaitFor([&] { return status_.last() == "Connected"; }));
    ASSERT_TRUE(WaitFor([&] { return rig_.last() == "Following the console"; }));
    EXPECT_EQ(driver->connections(), 1u);
}

// The board is not there at start: the rig line says why, the library is tried again, and once
// it opens the records reach it.
TEST_F(GtDriverTest, FailedOpenShowsItsReasonAndIsTriedAgain) {
    gOpenResult = -2;
    auto driver = MakeDriver();
    driver->Start();
    EXPECT_FALSE(driver->motionReady());
    ASSERT_TRUE(WaitFor([&] {
        return rig_.last().find("the controller board does not answer") != std::string::npos;
    }));
    ASSERT_TRUE(driver->Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return gOpens.load() >= 3; }));  // tried again
    EXPECT_EQ(gSends.load(), 0);

    gOpenResult = 0;
    ASSERT_TRUE(WaitFor([&] { return driver->motionReady(); }));
    ASSERT_TRUE(WaitFor([] { return gSends.load() >= 10; }));
    ASSERT_TRUE(WaitFor([&] { return rig_.last() == "Following the console"; }));
}

// The stop closes the library at once (its close centres every actuator) and nothing is sent
// while it holds; RESUME opens it again and the records flow.
TEST_F(GtDriverTest, EmergencyStopClosesTheLibraryUntilResumed) {
    auto driver = MakeDriver();
    driver->Start();
    ASSERT_TRUE(driver->Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([] { return gSends.load() >= 10; }));

    driver->EmergencyStop();
    ASSERT_TRUE(WaitFor([] { return gCloses.load() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return rig_.last().rfind("EMERGENCY STOP", 0) == 0; }));
    EXPECT_FALSE(driver->motionReady());
    const int sends = gSends.load();
    platform::SleepMs(400);
    EXPECT_EQ(gSends.load(), sends);
    EXPECT_EQ(gOpens.load(), 1);
    EXPECT_EQ(status_.last(), "Connected");  // the console link is not the rig's

    driver->Resume();
    ASSERT_TRUE(WaitFor([] { return gOpens.load() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return gSends.load() > sends + 10; }));
    driver->Finalize();
    EXPECT_EQ(gCloses.load(), 2);
}

TEST_F(GtDriverTest, DatagramsFromAnotherAddressOrTooShortChangeNothing) {
    auto driver = MakeDriver();
    driver->Start();
    ASSERT_TRUE(driver->Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return status_.last() == "Connected"; }));

    // A stranger sends a full-size packet with a wrong magic word, and the console's own address
    // a short one: neither may end the connection.
    platform::Socket stranger = platform::Socket::Udp();
    ASSERT_TRUE(stranger.Bind(gttest::kStranger, 0));
    std::uint8_t junk[gtlink::kPacketBytes] = {1, 2, 3};
    ASSERT_EQ(stranger.SendTo(junk, sizeof junk, 0x7F000001, receivePort_),
              static_cast<int>(sizeof junk));
    platform::Socket sameAddress = platform::Socket::Udp();
    ASSERT_TRUE(sameAddress.Bind(gttest::kConsole, 0));
    ASSERT_EQ(sameAddress.SendTo(junk, 100, 0x7F000001, receivePort_), 100);

    ASSERT_TRUE(WaitFor([&] { return driver->ignoredDatagrams() >= 2; }));
    const int sends = gSends.load();
    ASSERT_TRUE(WaitFor([&] { return gSends.load() > sends + 5; }));
    EXPECT_EQ(driver->connections(), 1u);
    EXPECT_EQ(status_.Count("Disconnected"), 0);
    EXPECT_EQ(status_.last(), "Connected");
}

TEST_F(GtDriverTest, FailedOpenReceivesButNeverSends) {
    gOpenResult = -1;
    auto driver = MakeDriver();
    driver->Start();
    EXPECT_FALSE(driver->motionReady());
    ASSERT_TRUE(driver->Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return driver->packets() >= 30; }));
    EXPECT_EQ(gSends.load(), 0);
}

TEST_F(GtDriverTest, ConnectRefusesTextThatIsNotAnAddress) {
    auto driver = MakeDriver();
    driver->Start();
    for (const char* text : {"", "127.0.0", "127.0.0.300", "localhost", " 127.0.0.2"})
        EXPECT_FALSE(driver->Connect(text)) << text;
    platform::SleepMs(300);
    EXPECT_EQ(driver->connections(), 0u);
    EXPECT_TRUE(status_.texts().empty());
}

// Writer and reader race on the exchange; every record the reader gets must be one the writer
// published whole (all slots from the same step).
TEST(GtRecordExchange, ReaderNeverSeesAHalfWrittenRecord) {
    gtlink::RecordExchange exchange;
    constexpr int kRecords = 20000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        GtMotionRecord r{};
        for (int i = 1; i <= kRecords; ++i) {
            for (double& v : r.packetFC)
                v = i;
            r.roll = r.yaw = r.roadPitch = i;
            r.gear = i;
            exchange.Publish(&r, i % 7 == 0);
        }
        done = true;
    });
    int taken = 0;
    int last = 0;
    GtMotionRecord got{};
    bool home = false;
    const auto takeOne = [&] {
        if (!exchange.Take(got, home))
            return;
        ++taken;
        const int step = got.gear;
        EXPECT_GT(step, 0);
        EXPECT_GE(step, last);
        last = step;
        for (double v : got.packetFC)
            ASSERT_EQ(v, step);
        ASSERT_EQ(got.roll, step);
        ASSERT_EQ(got.roadPitch, step);
    };
    for (int spins = 0; spins < 10 * kRecords && !(done && last == kRecords); ++spins)
        takeOne();
    writer.join();
    // However the two threads were scheduled, the newest record is there to take once the
    // writer has finished, unless the reader already has it.
    if (last != kRecords)
        takeOne();
    EXPECT_GT(taken, 0);
    EXPECT_EQ(last, kRecords);
}

}  // namespace
