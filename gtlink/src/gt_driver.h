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
#include "gtlink/ormcs_gt.h"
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
    /// Silence after which the console counts as quiet (the status says so) and the rig as
    /// resting at its centre: the motion library's own rest time.
    int silenceMs = kOrmcsGtRestAfterMs;
    /// How often a motion library that did not open is tried again.
    int openRetryMs = 5000;
    /// Undecryptable packets in a row from the console that end the connection: a second of
    /// packets at the consoles' 60 Hz. One bad packet (a forged one, a bit error) must not end
    /// it; a console that speaks the other protocol sends nothing else and is caught within a
    /// second.
    int badPacketRun = 60;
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
/// Connected, but no packet for DriverOptions::silenceMs.
inline constexpr char kNoPackets[] = "Connected, no packets";
/// The connection ended after a run of packets that did not decrypt.
inline constexpr char kUndecryptable[] = "Disconnected: the packets do not decrypt";
/// "Connect to <address>..."
std::string ConnectingTo(std::string_view address);
}  // namespace status

/// Texts of the rig line: the motion library's link and what the seat does.
namespace rig {
inline constexpr char kOpening[] = "Opening the controller link...";
inline constexpr char kNoLibrary[] = "No motion library";
inline constexpr char kFollowing[] = "Following the console";
inline constexpr char kStopped[] =
    "EMERGENCY STOP: seat centred, link closed. RESUME to drive again";
inline constexpr char kSendFailed[] = "A drive step failed: the controller link may be lost";
/// Why the rig does not move, after "At centre: ".
enum class Rest {
    kNoConsole,
    kWaiting,
    kSilent,
    kUndecryptable,
    kPaused,
    kLoading,
    kOffTrack,
    kNone
};
std::string AtCentre(Rest why);
/// The motion library's Open failed with `code` (it is tried again).
std::string OpenFailed(int code);
}  // namespace rig
class Driver {
  public:
    /// Called on the communication thread with every new status text.
    using StatusCallback = std::function<void(const std::string&)>;

    Driver(DriverOptions options, MotionApi motion, StatusCallback onStatus);
    /// Called with every new text of the rig line (from the thread that saw the change). Set
    /// before Start().
    void SetRigStatusCallback(StatusCallback onRigStatus) { onRigStatus_ = std::move(onRigStatus); }
    /// Finalize()s.
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    /// Opens the motion library and starts the threads: the communication thread always (unless
    /// sockets are unavailable), the motion thread only when the library opened.
    void Start();
    /// True while the motion library is open (its Open succeeded, and no stop closed it).
    bool motionReady() const { return motionReady_.load(); }

    /// Emergency stop: no record is sent any more, and the motion library is closed at once,
    /// which centres every actuator and closes the controller link. Holds until Resume().
    void EmergencyStop();
    /// Ends the emergency stop: the library is opened again (centred, the records ramp in).
    void Resume();
    bool stopped() const { return stopped_.load(); }
    /// The rig line's current text.
    std::string rigStatus() const;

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
    Wait WaitForPacket(platform::Socket& socket, in_addr_t console, std::uint16_t consolePort,
                       std::uint64_t generation, int& size, std::uint16_t& fromPort);
    void NoteSilence();
    void OpenMotion();
    void UpdateRigStatus();
    void RigStatus(const std::string& text);
    bool Ended(std::uint64_t generation) const;
    void Status(const std::string& text);

    DriverOptions options_;
    MotionApi motion_;
    StatusCallback onStatus_;
    StatusCallback onRigStatus_;
    std::atomic<bool> motionReady_{false};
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

    // What the console does, for the rig line (written by the communication thread).
    std::atomic<rig::Rest> rest_{rig::Rest::kNoConsole};
    std::atomic<std::uint64_t> lastGoodPacketMs_{0};
    bool silent_ = false;        // communication thread only
    bool heardConsole_ = false;  // communication thread only: a packet decrypted this connection

    // The motion side: owned by the motion thread once it runs.
    std::atomic<bool> stopped_{false};
    std::mutex motionWakeMutex_;
    std::condition_variable motionWake_;
    int openResult_ = 0;
    std::uint64_t nextOpenMs_ = 0;
    std::uint64_t lastSendMs_ = 0;
    bool sendFailed_ = false;
    mutable std::mutex rigMutex_;
    std::string rigText_;
};

}  // namespace gtlink
