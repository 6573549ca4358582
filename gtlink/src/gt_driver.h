/// @file gt_driver.h
/// @brief The driver without its window: the communication thread that keeps the console
/// connection, and the motion thread that hands each new record to the motion library.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "gt_conversion.h"
#include "gt_profile.h"
#include "gtlink/gt_motion_record.h"
#include "platform/socket.h"
#include "record_exchange.h"

namespace gtlink {

/// The motion library's three calls (the real library's exports, or a test's own).
struct MotionApi {
    int (*open)() = nullptr;
    int (*send)(const GtMotionRecord*) = nullptr;
    void (*close)() = nullptr;
};

struct DriverOptions {
    Profile profile = kProfileGt7;
    std::uint16_t heartbeatPort = 0;  ///< 0: the profile's
    std::uint16_t receivePort = 0;    ///< 0: the profile's
    int packetWaitMs = 10000;         ///< silence before the heartbeat is repeated
    int targetPollMs = 1000;          ///< how often an idle driver looks for a target
    bool logPackets = false;          ///< also log a line per packet and per motion tick
};

/// Status texts shown under "Status:".
namespace status {
inline constexpr char kIdle[] = "Idle";
inline constexpr char kSocketError[] = "Socket Error";
inline constexpr char kBindError[] = "Bind error";
inline constexpr char kSendError[] = "Send error";
inline constexpr char kReceiveError[] = "Receive error";
inline constexpr char kConnected[] = "Connected";
inline constexpr char kDisconnected[] = "Disconnected";
/// "Connect to <address>..."
std::string ConnectingTo(std::string_view address);
}  // namespace status

class Driver {
  public:
    /// Called on the communication thread with every new status text.
    using StatusCallback = std::function<void(const std::string&)>;

    Driver(DriverOptions options, MotionApi motion, StatusCallback onStatus);
    /// Finalize()s.
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    /// Opens the motion library and starts the threads: the communication thread always (unless
    /// sockets are unavailable), the motion thread only when the library opened.
    void Start();
    /// True when the motion library's Open succeeded.
    bool motionReady() const { return motionReady_; }

    /// Connects to `address`, ending any connection to another one. False, changing nothing,
    /// when `address` is not a dotted IPv4 address.
    bool Connect(std::string_view address);
    /// Ends the connection and stays idle.
    void Disconnect();
    /// Stops both threads, then closes the motion library (so no record is sent into a closed
    /// library). Idempotent.
    void Finalize();

    /// Counters for tests and the log.
    std::uint64_t connections() const { return connections_.load(); }
    std::uint64_t packets() const { return packets_.load(); }
    std::uint64_t recordsSent() const { return recordsSent_.load(); }
    std::uint64_t goHomes() const { return goHomes_.load(); }
    std::uint64_t ignoredDatagrams() const { return ignored_.load(); }

  private:
    enum class Wait { kPacket, kTimeout, kError, kEnd };

    void CommunicationThread();
    void MotionThread();
    void RunConnection(const std::string& target, std::uint64_t generation);
    Wait WaitForPacket(platform::Socket& socket, in_addr_t console, std::uint64_t generation,
                       int& size);
    bool Ended(std::uint64_t generation) const;
    void Status(const std::string& text);

    DriverOptions options_;
    MotionApi motion_;
    StatusCallback onStatus_;
    bool motionReady_ = false;
    bool started_ = false;
    bool finalized_ = false;

    // "CONNECTION": the target and the generation that every Connect and Disconnect advances;
    // a connection ends as soon as the generation it started with is gone.
    mutable std::mutex connectionMutex_;
    std::condition_variable targetChanged_;
    std::string target_;
    std::uint64_t generation_ = 0;
    std::atomic<std::uint64_t> currentGeneration_{0};
    std::atomic<bool> finalize_{false};

    Converter converter_;
    RecordExchange exchange_;
    std::uint8_t buffer_[512] = {};
    std::thread communication_;
    std::thread motionLoop_;

    std::atomic<std::uint64_t> connections_{0};
    std::atomic<std::uint64_t> packets_{0};
    std::atomic<std::uint64_t> recordsSent_{0};
    std::atomic<std::uint64_t> goHomes_{0};
    std::atomic<std::uint64_t> ignored_{0};
};

}  // namespace gtlink
