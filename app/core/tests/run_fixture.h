// Shared set-up of the run-loop tests: a registry with the test addon serving one game whose
// process a test can start and stop, a scripted engine, the injectable clock and a message
// queue that records every status message.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/addon_registry.h"
#include "core/run_machine.h"
#include "core/status_messages.h"
#include "fake_addon/fake_addon_state.h"
#include "memory_settings_store.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/message_registry.h"
#include "platform/process.h"
#include "platform/text.h"
#include "scripted_engine.h"

namespace core {

namespace fs = std::filesystem;

/// A child process whose argv[0] names a game executable.
class GameProcess {
  public:
    // Forks a child that execs /bin/sleep 60 with argv[0] set to the game name, so the process
    // list shows that name for the child's pid; if the exec fails, the child leaves with status
    // 127. The parent returns once ListProcesses reports the pid under that name, or after 400
    // polls 5 ms apart (about 2 s) without failing, so a child that is never seen only shows up
    // later as failed asserts in the test.
    explicit GameProcess(const std::string& name) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sleep", name.c_str(), "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until the child has run execl, its listed name is still the test binary's; polling keeps
        // a run started right after construction from missing the game.
        for (int i = 0; i < 400; ++i) {
            for (const auto& p : platform::ListProcesses()) {
                if (p.pid == pid_ && p.name == name)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Killing on destruction keeps a failed assertion from leaving a sleeping child behind for its
    // 60 s.
    ~GameProcess() { Kill(); }
    // SIGKILL followed by waitpid reaps the child; setting pid_ to -1 makes a second Kill, such as
    // the destructor's after an explicit one, do nothing.
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    int pid() const { return pid_; }

  private:
    int pid_ = -1;
};

// Counts each PressEscape call in presses instead of pressing a key, so a test can compare how
// often the run asked for it.
class CountingEscape final : public EscapeKeyPresser {
  public:
    void PressEscape() override { ++presses; }
    int presses = 0;
};

class RunFixture : public ::testing::Test {
  protected:
    // The manual clock is installed first, so everything built below reads it. The game name, the
    // directory and the block name carry the pid, so test processes running side by side do not
    // meet on the same names. The environment variable is set before the addon library is opened
    // or loaded.
    void SetUp() override {
        platform::SetClockForTesting(&clock_);
        gameName_ = "rigrun" + std::to_string(::getpid()) + ".exe";
        key_ = platform::Utf8ToUtf16(gameName_);
        ::setenv("RIG_FAKE_SUPPORT_A", (gameName_ + "/Run Game").c_str(), 1);
        dir_ = fs::temp_directory_path() / ("rig_run_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // A symlink left by an earlier process with the same pid would make create_symlink throw,
        // so it is removed first; dir_ then holds only the fake addon.
        fs::remove(dir_ / "fake_addon_a.so");
        fs::create_symlink(fs::path(FAKE_ADDON_DIR) / "fake_addon_a.so", dir_ / "fake_addon_a.so");
        // The library is opened by the same path the registry loads from, and FakeAddon_State
        // hands back the addon's state block, through which tests set return values and read call
        // counts.
        lib_ = platform::DynamicLibrary::Open(dir_ / "fake_addon_a.so");
        ASSERT_TRUE(lib_);
        addon_ = lib_->Function<FakeAddonStateFn>("FakeAddon_State")();
        ResetAddon();
        registry_.SetStore(&store_);
        // The registry must find exactly the one addon in dir_.
        ASSERT_EQ(registry_.LoadAddons(dir_), 1);
        remote_ = std::make_unique<RemoteSettingBlock>("Local\\rig_run_remote_" +
                                                       std::to_string(::getpid()));
        ASSERT_TRUE(remote_->Open());
    }
    // The machine is destroyed first because it was built on *remote_ and reads the fixture's
    // clock; the clock is uninstalled before the directory and its symlink are removed.
    void TearDown() override {
        machine_.reset();
        remote_.reset();
        platform::SetClockForTesting(nullptr);
        fs::remove_all(dir_);
    }
    // Puts the fake addon back to success everywhere (results of 1; tests write 0 to make a call
    // fail), clears its call counters, zeroes the running time, sets gX to 1 and gZ to 0, and
    // empties the vehicle name through its first byte.
    void ResetAddon() {
        addon_->isSupportResult = 1;
        addon_->initResult = 1;
        addon_->dataResult = 1;
        addon_->isSupportCalls = 0;
        addon_->initCalls = 0;
        addon_->finalizeCalls = 0;
        addon_->dataCalls = 0;
        addon_->axisCalls = 0;
        addon_->runningTime = 0.0;
        addon_->gX = 1.0;
        addon_->gZ = 0.0;
        addon_->vehicle[0] = 0;
    }
    void SetGameSetting(const tagSETTING_DATA& s) { registry_.StoreSetting(key_, s); }
    // FindSetting's result is ignored, so a game without a stored setting yields a zero-filled
    // struct.
    tagSETTING_DATA GameSetting() {
        tagSETTING_DATA s{};
        registry_.FindSetting(key_, s);
        return s;
    }
    /// Builds the machine for `com` and starts the run.
    void StartRun(const ComSetting& com, MainFlags flags = {}, platform::TargetHandle owner = 0) {
        registry_.SetComSetting(com);
        registry_.SetMainFlags(flags);
        RunEnvironment env;
        // An owner of 0 means the fixture's own queue, so status messages land where Messages()
        // reads them.
        env.owner = owner != 0 ? owner : queue_.handle();
        // The environment holds pointers to fixture members, so a test that changes motionEnabled_
        // or stop_ after the start affects the running machine; the password lambda reads
        // password_ at each check.
        env.motionEnabled = &motionEnabled_;
        env.stop = &stop_;
        env.park = park_;
        env.passwordCheck = [this](std::u16string_view pw) { return pw == password_; };
        env.escape = &escape_;
        env.reasons = &reasons_;
        env.notice = [this](std::string_view text) { notices_.emplace_back(text); };
        env.framesPerTick = framesPerTick_;
        env.actuatorType = actuatorType_;
        env.view = &view_;
        env.viewLayout = ActuatorViewOfLayout(layout_, park_);
        // runEngine_, when set, is used instead of the scripted engine. A second StartRun in one
        // test builds the new machine first and destroys the previous one when machine_ is
        // reassigned.
        machine_ = std::make_unique<RunMachine>(runEngine_ != nullptr ? *runEngine_ : engine_,
                                                registry_, *remote_, env);
        machine_->Begin();
    }
    /// Runs passes 1 ms apart for `ms` milliseconds of the injectable clock.
    void RunFor(int ms) {
        // Each millisecond gets exactly one pass before the clock moves, so RunFor(n) makes n
        // passes covering n ms, and a timer due k ms after the start is seen by the pass made at
        // that time.
        for (int i = 0; i < ms; ++i) {
            machine_->Pass();
            clock_.Advance(1);
        }
    }
    /// Runs until the machine is in `state`, at most `ms`; true when reached.
    bool RunUntilState(int state, int ms) {
        // The state is checked before each pass, so a machine already in `state` returns at once
        // without a pass; the final check covers the pass made in the last millisecond.
        for (int i = 0; i < ms; ++i) {
            if (machine_->state() == state)
                return true;
            machine_->Pass();
            clock_.Advance(1);
        }
        return machine_->state() == state;
    }
    /// Status messages posted so far.
    std::vector<platform::Message> Messages() {
        // Drain empties the queue, so each call adds what it took to seen_ and returns the whole
        // history since SetUp, including messages of earlier runs in the same test; counts
        // therefore keep growing across StartRun calls.
        auto m = queue_.Drain();
        seen_.insert(seen_.end(), m.begin(), m.end());
        return seen_;
    }
    int CountStep(int row, intptr_t state) {
        int n = 0;
        for (const auto& m : Messages()) {
            if (m.msg == WM_RIG_STEP_STATE && StatusReasons::Row(m.wparam) == row &&
                m.lparam == state) {
                ++n;
            }
        }
        return n;
    }
    /// Reason texts of the step messages for `row` and `state` so far, in order.
    std::vector<std::string> StepReasons(int row, intptr_t state) {
        std::vector<std::string> out;
        for (const auto& m : Messages()) {
            if (m.msg == WM_RIG_STEP_STATE && StatusReasons::Row(m.wparam) == row &&
                m.lparam == state) {
                // The reason text is looked up by the same wparam that Row reads the row from; a
                // step posted without a reason gives an empty string.
                out.push_back(reasons_.Reason(m.wparam));
            }
        }
        return out;
    }
    int CountMain(int state) {
        int n = 0;
        for (const auto& m : Messages()) {
            if (m.msg == WM_RIG_MAIN_STATE && m.wparam == static_cast<uintptr_t>(state))
                ++n;
        }
        return n;
    }
    int CountMsg(uint32_t msg) {
        int n = 0;
        for (const auto& m : Messages())
            n += m.msg == msg;
        return n;
    }
    // Axes 1 and 2 sit in slots 31 and 32; each ActuatorSlot ends with its own slot number.
    static ActuatorSetting TwoAxisLayout() {
        ActuatorSetting a{};
        a.OM = kActuatorType2Axis;
        a.slot[31] = ActuatorSlot{1, 5000, 10000, 0, 0, 0, 0, 31};
        a.slot[32] = ActuatorSlot{2, 2500, 5000, 1000, 0, 0, 0, 32};
        return a;
    }
    static ComSetting Serial(int baud = 0) {
        ComSetting c{};
        c.TYPE = kComTypeSerial;
        c.BOUDRATE = baud;
        c.PORT = 1;
        return c;
    }
    static ComSetting Tcp(bool autoSearch) {
        ComSetting c{};
        c.TYPE = kComTypeTcp;
        c.TCP_AUTO_SEARCH = autoSearch ? 1 : 0;
        c.TCP_IP = 0x7F000001;
        c.TCP_PORT = 60177;
        c.UDP_PORT = 60177;
        return c;
    }

    platform::ManualClock clock_{100000};
    std::string gameName_;
    std::u16string key_;
    fs::path dir_;
    std::unique_ptr<platform::DynamicLibrary> lib_;
    FakeAddonState* addon_ = nullptr;
    MemorySettingsStore store_;
    AddonRegistry registry_;
    ScriptedEngine engine_;
    /// The engine the run uses when set (a test of the real library); else engine_.
    EngineApi* runEngine_ = nullptr;
    std::unique_ptr<RemoteSettingBlock> remote_;
    platform::MessageQueue queue_;
    StatusReasons reasons_;
    std::atomic<int> motionEnabled_{1};
    EmergencyStop stop_;
    // -1 means no park position for that axis; the index counts from 0, so index 1 is axis 2.
    std::array<std::int32_t, 8> park_ = {-1, -1, -1, -1, -1, -1, -1, -1};
    // With 0 frames per tick the slow-link check has nothing to compute, so only a test that sets
    // a count sees its notice.
    int framesPerTick_ = 0;
    /// Two actuators on axes 1 and 2 (the 2-axis layout's seat slots), for the live view.
    ActuatorSetting layout_ = TwoAxisLayout();
    ActuatorViewChannel view_;
    std::u16string password_ = u"secret";
    CountingEscape escape_;
    std::unique_ptr<RunMachine> machine_;
    std::vector<platform::Message> seen_;
    std::vector<std::string> notices_;       ///< lines the run reported (run thread = test thread)
    int actuatorType_ = kActuatorType7Axis;  ///< OM the run names in reasons
};

}  // namespace core
