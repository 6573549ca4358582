#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

/// The simulated bus shared by the two substitute field-bus drivers. Stand-in only: it models
/// just enough of a bus (slaves, adapters, servo-on after a delay, emergency stop and alarm,
/// recorded moves) for tests and the demo; no real hardware is touched.
namespace subst {

/// Settings read from the environment when the driver object is made. `prefix` is
/// "ORMDRV_SOEM" or "ORMDRV_MNET"; each variable is looked up as PREFIX_NAME first, then as
/// ORMDRV_NAME, so one variable can configure both drivers.
///   SLAVES       number of slaves on the bus (default 4, at most 64)
///   SERVO_ON_MS  delay from open until the slaves report servo-on (default 500)
///   MOVES_FILE   file that receives one JSON line per move (appended; none by default)
///   ADAPTERS     EtherCAT adapter list "name=description;name=description"
///                (default "sim0=Substitute EtherCAT adapter")
///   NO_OBJECT    "1": the entry point returns no object (to exercise that failure)
///   FAIL_OPEN    "1": every open fails
struct SimConfig {
    int slaves = 4;
    int servoOnMs = 500;
    std::string movesFile;
    std::vector<std::pair<std::string, std::string>> adapters;
    bool noObject = false;
    bool failOpen = false;

    static SimConfig FromEnvironment(const char* prefix);
};

/// Bus state behind one driver object. Every member is safe to call from any thread.
class SimBus {
  public:
    explicit SimBus(SimConfig config);
    ~SimBus();

    const SimConfig& config() const { return config_; }

    bool Open();
    void Close();
    bool IsOpen() const;
    /// Non-zero while open: the bus delivers a cyclic frame on every poll.
    int ReceivePoll();
    int SlaveCount() const;
    /// True once the servo-on delay has passed since open.
    bool ServoOn() const;

    void SetEmergency(bool on);
    bool Emergency() const;
    void SetAlarm(int alarmNo, int slaveNo);
    int AlarmNumber() const;
    int AlarmSlave() const;

    /// Records one move as a JSON line in the board simulator's form:
    /// {"seq":1,"frame":"ethercat","axis":2,"accel":3000,"decel":3000,"speed":250,"position":2048}.
    void RecordMove(const char* bus, int axis, int speed, int accel, int decel, int position);

  private:
    mutable std::mutex mutex_;
    SimConfig config_;
    bool open_ = false;
    std::chrono::steady_clock::time_point openedAt_{};
    bool emergency_ = false;
    int alarmNo_ = 0;
    int alarmSlave_ = 0;
    std::FILE* moves_ = nullptr;
    unsigned long long moveSeq_ = 0;
};

/// The bus of the driver object made last and not yet released, which the test controls
/// (sim_controls.cpp) act on; null when there is none. Each driver library has its own.
SimBus* CurrentBus();
void SetCurrentBus(SimBus* bus);
/// Forgets `bus` when it is the current one (its driver object is being released).
void ForgetBus(SimBus* bus);

/// The entry point of a substitute driver: a new `Driver` (constructed from the settings of
/// `prefix`, with a bus()) that becomes the current one, or null when the settings ask for no
/// object.
template <typename Driver>
Driver* MakeDriver(const char* prefix) {
    SimConfig config = SimConfig::FromEnvironment(prefix);
    if (config.noObject)
        return nullptr;
    auto* driver = new Driver(std::move(config));
    SetCurrentBus(&driver->bus());
    return driver;
}

}  // namespace subst
