/// @file console_sim.h
/// @brief A game console on loopback: waits for a driver's heartbeat, then sends encrypted
/// telemetry packets of its scripted drive at 60 Hz to the address the heartbeat came from.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "console_drive.h"
#include "platform/socket.h"

namespace gtsim {

struct SimOptions {
    in_addr_t bindAddress = 0x7F000001;  ///< host order; 127.0.0.1
    std::uint16_t heartbeatPort = 0;     ///< 0: any free port (see port())
    std::uint16_t replyPort = 0;         ///< packets go here on the heartbeat's sender
    std::string keyText;                 ///< the profile's key text
    int rateHz = 60;
    std::uint64_t maxPackets = 0;  ///< stops sending after this many (0 = no limit)
    double startSeconds = 0.0;     ///< where in the drive the first packet is taken
};

/// The console. Start() runs it on its own thread until Stop() or the packet limit.
class ConsoleSim {
  public:
    explicit ConsoleSim(SimOptions options);
    ~ConsoleSim();
    ConsoleSim(const ConsoleSim&) = delete;
    ConsoleSim& operator=(const ConsoleSim&) = delete;

    /// Binds the heartbeat socket. False when the address or port cannot be bound.
    bool Open();
    /// The heartbeat port actually bound.
    std::uint16_t port() const;
    void Start();
    void Stop();

    /// The next packet goes out with a wrong magic word (a damaged packet).
    void SendWrongMagicOnce() { SendWrongMagic(1); }
    /// The next `count` packets go out with a wrong magic word (a console on another protocol).
    void SendWrongMagic(int count) { wrongMagic_.store(count); }
    /// Stops or resumes sending (the console asleep, or the game quit).
    void SetSending(bool on) { sending_.store(on); }

    std::uint64_t heartbeats() const { return heartbeats_.load(); }
    std::uint64_t packetsSent() const { return packets_.load(); }

  private:
    void Loop();
    void TakeHeartbeats();
    void SendPacket(double seconds);

    SimOptions options_;
    platform::Socket socket_;
    ConsoleDrive drive_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> wrongMagic_{0};
    std::atomic<bool> sending_{true};
    std::atomic<std::uint64_t> heartbeats_{0};
    std::atomic<std::uint64_t> packets_{0};
    in_addr_t peer_ = 0;
    bool havePeer_ = false;
    std::uint32_t seed_ = 0x1234;
};

}  // namespace gtsim
