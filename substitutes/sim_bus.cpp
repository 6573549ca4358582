/*
 * Reads the simulator's settings from environment variables into a SimConfig and keeps one
 * simulated bus's state in SimBus, with every state read and write under one mutex. Open stamps
 * the time from which ServoOn counts the servo-on delay; emergency and alarm state hold servo-on
 * false until cleared; RecordMove appends numbered JSON lines to the moves file opened at
 * construction. A process-wide atomic pointer, which owns nothing, names the bus the test controls
 * act on.
 */
#include "sim_bus.h"

#include <cstdlib>
#include <string_view>

namespace subst {
namespace {

// Atomic so CurrentBus, SetCurrentBus and ForgetBus need no lock; it only points at a bus owned by
// its driver object.
std::atomic<SimBus*> gCurrentBus{nullptr};

// The prefixed name wins: for prefix "ORMDRV_SOEM" and name "SLAVES" it tries ORMDRV_SOEM_SLAVES,
// then ORMDRV_SLAVES, and returns null when neither is set. A prefixed variable that is set but
// empty still hides the common one.
const char* Lookup(const char* prefix, const char* name) {
    const std::string specific = std::string(prefix) + "_" + name;
    if (const char* v = std::getenv(specific.c_str()))
        return v;
    const std::string common = std::string("ORMDRV_") + name;
    return std::getenv(common.c_str());
}

// The whole value must be a base-10 number within [lo, hi], or the fallback is used: "12x" fails
// the end check, and SLAVES=65 exceeds 64, giving 4. An overflowing value comes back from strtol
// at its limit, which is outside the range.
int IntSetting(const char* prefix, const char* name, int fallback, int lo, int hi) {
    const char* v = Lookup(prefix, name);
    if (v == nullptr || *v == '\0')
        return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end != '\0' || n < lo || n > hi)
        return fallback;
    return static_cast<int>(n);
}

// Splits on ';', then each item at its first '=' into name and description; empty items are
// skipped and an item without '=' gets an empty description. Example: "a=x;;b" gives {a,x} and
// {b,""}.
std::vector<std::pair<std::string, std::string>> ParseAdapters(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!text.empty()) {
        const size_t semi = text.find(';');
        const std::string_view item = text.substr(0, semi);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            out.emplace_back(
                std::string(item.substr(0, eq)),
                eq == std::string_view::npos ? std::string() : std::string(item.substr(eq + 1)));
        }
        if (semi == std::string_view::npos)
            break;
        text.remove_prefix(semi + 1);
    }
    return out;
}

}  // namespace

SimConfig SimConfig::FromEnvironment(const char* prefix) {
    SimConfig c;
    c.slaves = IntSetting(prefix, "SLAVES", 4, 0, 64);
    c.servoOnMs = IntSetting(prefix, "SERVO_ON_MS", 500, 0, 3600 * 1000);
    if (const char* f = Lookup(prefix, "MOVES_FILE"))
        c.movesFile = f;
    const char* adapters = Lookup(prefix, "ADAPTERS");
    // Only an unset variable gets the default adapter; a set but empty ADAPTERS parses to an empty
    // list.
    c.adapters = ParseAdapters(adapters != nullptr ? adapters : "sim0=Substitute EtherCAT adapter");
    const char* noObject = Lookup(prefix, "NO_OBJECT");
    // Only the exact text "1" turns this on; "true" or "yes" leave it off.
    c.noObject = noObject != nullptr && std::string_view(noObject) == "1";
    const char* failOpen = Lookup(prefix, "FAIL_OPEN");
    c.failOpen = failOpen != nullptr && std::string_view(failOpen) == "1";
    return c;
}

// If the moves file cannot be opened, moves_ stays null and RecordMove writes nothing.
SimBus::SimBus(SimConfig config) : config_(std::move(config)) {
    if (!config_.movesFile.empty()) {
        moves_ = std::fopen(config_.movesFile.c_str(), "a");
    }
}

SimBus::~SimBus() {
    if (moves_ != nullptr)
        std::fclose(moves_);
}

// A successful Open resets openedAt_ even when already open, so the servo-on delay starts again.
bool SimBus::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (config_.failOpen)
        return false;
    open_ = true;
    openedAt_ = std::chrono::steady_clock::now();
    return true;
}

void SimBus::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
}

bool SimBus::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

int SimBus::ReceivePoll() {
    return IsOpen() ? 1 : 0;
}

int SimBus::SlaveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_ ? config_.slaves : 0;
}

// With servoOnMs 500, a bus opened 300 ms ago reports false and one opened 500 ms ago or more
// reports true. Close does not clear emergency or alarm, so they persist into the next open.
bool SimBus::ServoOn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || emergency_ || alarmNo_ != 0)
        return false;
    return std::chrono::steady_clock::now() - openedAt_ >=
           std::chrono::milliseconds(config_.servoOnMs);
}

void SimBus::SetEmergency(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    emergency_ = on;
}

bool SimBus::Emergency() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return emergency_;
}

void SimBus::SetAlarm(int alarmNo, int slaveNo) {
    std::lock_guard<std::mutex> lock(mutex_);
    alarmNo_ = alarmNo;
    // The slave number is kept only with a non-zero alarm; clearing the alarm zeroes it too.
    alarmSlave_ = alarmNo != 0 ? slaveNo : 0;
}

int SimBus::AlarmNumber() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return alarmNo_;
}

int SimBus::AlarmSlave() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return alarmSlave_;
}

// The sequence number advances only when a file is open, so the first written line has seq 1. The
// mutex keeps lines from different threads whole; fields are written in the order accel, decel,
// speed, not the parameter order.
void SimBus::RecordMove(const char* bus, int axis, int speed, int accel, int decel, int position) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (moves_ == nullptr)
        return;
    // The same keys, in the same order, as the board simulator writes for actuator frames.
    std::fprintf(moves_,
                 "{\"seq\":%llu,\"frame\":\"%s\",\"axis\":%d,\"accel\":%d,\"decel\":%d,"
                 "\"speed\":%d,\"position\":%d}\n",
                 static_cast<unsigned long long>(++moveSeq_), bus, axis, accel, decel, speed,
                 position);
    // Flushed per line so a reader of the file sees each move at once.
    std::fflush(moves_);
}

SimBus* CurrentBus() {
    return gCurrentBus.load();
}

void SetCurrentBus(SimBus* bus) {
    gCurrentBus.store(bus);
}

// Clears the pointer only if it still names this bus, so releasing an older driver leaves a newer
// current one in place.
void ForgetBus(SimBus* bus) {
    gCurrentBus.compare_exchange_strong(bus, nullptr);
}

}  // namespace subst
