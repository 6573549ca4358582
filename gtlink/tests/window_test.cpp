// The driver's window on the offscreen platform: start-up from gtlink.ini, Connect and
// Disconnect with the status line following the console simulator, the rig line with its
// reason, the emergency stop, typing limited to an address, and closing saving the settings.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "driver_fixture.h"
#include "gt_settings.h"
#include "gt_window.h"

namespace {

namespace fs = std::filesystem;

// Widgets need one QApplication for the whole test program. It is made before the first test and
// destroyed after the last. argc and argv are static because QApplication keeps references to them
// while it lives.
class QtApp final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "gtlink_window_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};
// Registering at namespace scope adds the environment before the tests run, and gtest takes
// ownership of it.
const ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtApp);

// These functions are handed to the window as its motion library. gOpenResult is what each open
// returns and is set per test by Open, and gCloses counts closes. Both are atomic because the
// driver's threads may call these while the test thread reads them.
std::atomic<int> gOpenResult{0};
std::atomic<int> gCloses{0};
int NoOpen() {
    return gOpenResult.load();
}
int NoSend(const GtMotionRecord*) {
    return 0;
}
void NoClose() {
    gCloses.fetch_add(1);
}

// Processes events until `done` holds, for at most 15 s.
bool Until(const std::function<bool()>& done) {
    // 750 waits of 20 ms make up the 15 s. done is checked once more after the loop, so a change
    // during the last wait still counts. qWait processes events, which lets queued status texts
    // reach the labels.
    for (int i = 0; i < 750 && !done(); ++i)
        QTest::qWait(20);
    return done();
}

// Each test runs a console simulator on its own port. receivePort_ is where the driver listens,
// and console_->port() is the heartbeat port. The window is built by Open over a fresh gtlink.ini.
class GtWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name and the process id keep directories apart between tests and between runs.
        dir_ = fs::temp_directory_path() /
               (std::string("gtlink_window_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                std::to_string(QCoreApplication::applicationPid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        settings_ = gtlink::DriverSettingsPath(dir_);
        receivePort_ = gttest::FreeUdpPort();
        console_ = std::make_unique<gtsim::ConsoleSim>(gttest::ConsoleFor(receivePort_));
        ASSERT_TRUE(console_->Open());
        console_->Start();
    }
    void TearDown() override {
        // The window goes first, so its driver shuts down while the simulator it exchanges packets
        // with is still up.
        window_.reset();
        console_.reset();
        fs::remove_all(dir_);
    }
    void Open(const std::string& ini, int openResult = 0) {
        gOpenResult = openResult;
        gCloses = 0;
        // The ini must be written before Start, which reads it and may press Connect.
        std::ofstream(settings_) << ini;
        gtlink::DriverOptions o;
        o.heartbeatPort = console_->port();
        o.receivePort = receivePort_;
        o.packetWaitMs = 1000;
        o.targetPollMs = 100;
        window_ = std::make_unique<gtwin::GtWindow>(
            o, gtlink::MotionApi{&NoOpen, &NoSend, &NoClose}, settings_);
        window_->show();
        window_->Start();
    }
    template <class W>
    W* Find(const char* name) {
        return window_->findChild<W*>(name);
    }

    fs::path dir_, settings_;
    std::uint16_t receivePort_ = 0;
    std::unique_ptr<gtsim::ConsoleSim> console_;
    std::unique_ptr<gtwin::GtWindow> window_;
};

TEST_F(GtWindowTest, ConnectsAtStartAndDisconnectsOnTheButton) {
    // With connect_startup=1 the button reads Disconnect right after Start. The status reads
    // Connected only once the simulator answers, so it is awaited.
    Open("[gtlink]\nipaddr=127.0.0.2\nconnect_startup=1\n");
    EXPECT_EQ(window_->windowTitle(), "GT/Simulator Driver");
    auto* status = Find<QLabel>("status");
    auto* button = Find<QPushButton>("connect");
    ASSERT_TRUE(status && button);
    EXPECT_EQ(Find<QLineEdit>("ipaddr")->text(), "127.0.0.2");
    EXPECT_TRUE(Find<QCheckBox>("connect_startup")->isChecked());
    EXPECT_EQ(button->text(), "Disconnect");
    ASSERT_TRUE(Until([&] { return status->text() == "Connected"; }))
        << status->text().toStdString();

    // The button text changes within the click. The status text arrives later, through the queued
    // callback.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Connect");
    ASSERT_TRUE(Until([&] { return status->text() == "Disconnected"; }));

    // Unticking the box before closing shows that closing saves the controls as they are, not the
    // values loaded.
    Find<QCheckBox>("connect_startup")->setChecked(false);
    window_->close();
    const gtlink::DriverSettings saved = gtlink::LoadDriverSettings(settings_);
    EXPECT_EQ(saved.address, "127.0.0.2");
    EXPECT_FALSE(saved.connectAtStart);
}

TEST_F(GtWindowTest, ABadStoredAddressLeavesTheFieldEmptyAndStaysIdle) {
    Open("[gtlink]\nipaddr=127.0.0.300\nconnect_startup=1\n", -2);
    EXPECT_TRUE(Find<QLineEdit>("ipaddr")->text().isEmpty());
    EXPECT_EQ(Find<QPushButton>("connect")->text(), "Connect");
    EXPECT_EQ(Find<QLabel>("status")->text(), "Idle");
    // The board does not answer: the rig line says so beside the console's "Idle".
    auto* rig = Find<QLabel>("rig_status");
    ASSERT_TRUE(rig);
    ASSERT_TRUE(Until([&] { return rig->text().contains("controller board does not answer"); }))
        << rig->text().toStdString();

    // Typing accepts only what can become a dotted address.
    auto* address = Find<QLineEdit>("ipaddr");
    QTest::keyClicks(address, "10.0.0.299x");
    EXPECT_EQ(address->text(), "10.0.0.29");
    QTest::mouseClick(Find<QPushButton>("connect"), Qt::LeftButton);
    EXPECT_EQ(Find<QPushButton>("connect")->text(), "Disconnect");
}

// The stop button: red EMERGENCY STOP, the library closed (the rig centred) at once, RESUME in
// green until pressed again; the console link is left alone.
TEST_F(GtWindowTest, EmergencyStopButtonClosesTheRigLinkUntilResumed) {
    Open("[gtlink]\nipaddr=127.0.0.2\nconnect_startup=1\n");
    auto* stop = Find<QPushButton>("emergency_stop");
    auto* rig = Find<QLabel>("rig_status");
    ASSERT_TRUE(stop && rig);
    EXPECT_EQ(stop->text(), "EMERGENCY STOP");
    // The stop button must not be the default, so Enter in the address field still presses
    // Connect.
    EXPECT_FALSE(stop->isDefault());
    ASSERT_TRUE(Until([&] { return rig->text() == "Following the console"; }))
        << rig->text().toStdString();

    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(stop->text(), "RESUME");
    // The close may come after the click returns, so it is awaited.
    ASSERT_TRUE(Until([&] { return gCloses.load() == 1; }));
    ASSERT_TRUE(Until([&] { return rig->text().startsWith("EMERGENCY STOP"); }));
    // The console link stays Connected through the stop.
    EXPECT_EQ(Find<QLabel>("status")->text(), "Connected");

    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(stop->text(), "EMERGENCY STOP");
    ASSERT_TRUE(Until([&] { return rig->text() == "Following the console"; }));
    window_->close();  // closing closes (and so centres) the rig link again
    // The stop made one close; resuming reopened the library, and the window's shutdown made the
    // second.
    EXPECT_EQ(gCloses.load(), 2);
}

}  // namespace
