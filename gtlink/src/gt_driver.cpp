#include "gt_driver.h"

#include <algorithm>

#include "gt_cipher.h"
#include "gt_log.h"
#include "gt_settings.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace gtlink {

namespace {

// Waits are cut into slices this long so that Disconnect and closing take effect at once
// instead of after the 10-s packet wait.
constexpr int kWaitSliceMs = 100;
// The motion thread looks for a new record this often when none is waiting.
constexpr int kMotionIdleMs = 16;

}  // namespace

std::string status::ConnectingTo(std::string_view address) {
    return "Connect to " + std::string(address) + "...";
}

Driver::Driver(DriverOptions options, MotionApi motion, StatusCallback onStatus)
    : options_(options), motion_(motion), onStatus_(std::move(onStatus)) {
    if (options_.heartbeatPort == 0)
        options_.heartbeatPort = options_.profile.heartbeatPort;
    if (options_.receivePort == 0)
        options_.receivePort = options_.profile.receivePort;
}

Driver::~Driver() {
    Finalize();
}

void Driver::Start() {
    if (started_)
        return;
    started_ = true;
    const bool sockets = platform::SocketsStarted();
    if (!sockets)
        Log("winsock initialize error.(%d)\n", -1);
    motionReady_ = motion_.open != nullptr && motion_.open() == 0;
    Log(motionReady_ ? "Simulator initialize ok.\n" : "Simulator initialize error.\n");
    if (!sockets)
        return;
    communication_ = std::thread([this] { CommunicationThread(); });
    if (motionReady_)
        motionLoop_ = std::thread([this] { MotionThread(); });
}

bool Driver::Connect(std::string_view address) {
    if (address.size() > kMaxAddressText || !IsDottedIpv4(address))
        return false;
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        target_ = std::string(address);
        currentGeneration_.store(++generation_);
    }
    targetChanged_.notify_all();
    return true;
}

void Driver::Disconnect() {
    Log("requestDisconnect\n");
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        target_.clear();
        currentGeneration_.store(++generation_);
    }
    targetChanged_.notify_all();
}

void Driver::Finalize() {
    if (finalized_)
        return;
    finalized_ = true;
    Log("requestFinalize\n");
    finalize_.store(true);
    targetChanged_.notify_all();
    if (communication_.joinable())
        communication_.join();
    if (motionLoop_.joinable())
        motionLoop_.join();
    if (started_ && motion_.close != nullptr)
        motion_.close();
}

bool Driver::Ended(std::uint64_t generation) const {
    return finalize_.load() || currentGeneration_.load() != generation;
}

void Driver::Status(const std::string& text) {
    if (onStatus_)
        onStatus_(text);
}

void Driver::CommunicationThread() {
    platform::SetCurrentThreadName("gtlink-comm");
    Log("start communication thread.\n");
    while (!finalize_.load()) {
        std::string target;
        std::uint64_t generation = 0;
        {
            std::unique_lock<std::mutex> lock(connectionMutex_);
            targetChanged_.wait_for(lock, std::chrono::milliseconds(options_.targetPollMs),
                                    [this] { return finalize_.load() || !target_.empty(); });
            target = target_;
            generation = generation_;
        }
        if (finalize_.load())
            break;
        if (target.empty())
            continue;
        RunConnection(target, generation);
        // After an error the target is still set: the next connection starts within the poll
        // time, which is the automatic reconnect.
        std::unique_lock<std::mutex> lock(connectionMutex_);
        targetChanged_.wait_for(lock, std::chrono::milliseconds(options_.targetPollMs),
                                [&] { return finalize_.load() || generation_ != generation; });
    }
    Log("finalize\n");
}

Driver::Wait Driver::WaitForPacket(platform::Socket& socket, in_addr_t console,
                                   std::uint64_t generation, int& size) {
    const std::uint64_t deadline =
        platform::NowMs() + static_cast<std::uint64_t>(options_.packetWaitMs);
    for (;;) {
        if (Ended(generation))
            return Wait::kEnd;
        const std::uint64_t now = platform::NowMs();
        if (now >= deadline)
            return Wait::kTimeout;
        const int slice = static_cast<int>(std::min<std::uint64_t>(deadline - now, kWaitSliceMs));
        if (options_.logPackets)
            Log("select\n");
        const int ready = socket.WaitReadable(slice);
        if (ready < 0) {
            Log(" select error.\n");
            return Wait::kTimeout;
        }
        if (ready == 0)
            continue;
        if (options_.logPackets)
            Log("recvfrom\n");
        in_addr_t from = 0;
        const int n = socket.ReceiveFrom(buffer_, sizeof buffer_, &from);
        if (n < 0)
            return Wait::kError;
        if (n == 0)
            continue;
        // Only the console's full packets count. Anyone else on the network could otherwise end
        // the connection with one datagram (a wrong magic ends it) or feed the seat motion.
        if (from != console) {
            ignored_.fetch_add(1);
            Log(" ignored %d bytes from another address.\n", n);
            continue;
        }
        if (static_cast<std::size_t>(n) < kPacketBytes) {
            ignored_.fetch_add(1);
            Log(" ignored a short datagram (%d bytes).\n", n);
            continue;
        }
        size = n;
        return Wait::kPacket;
    }
}

void Driver::RunConnection(const std::string& target, std::uint64_t generation) {
    connections_.fetch_add(1);
    Log("start connection %s\n", target.c_str());
    Status(status::ConnectingTo(target));
    const auto console = platform::ParseIpv4(target.c_str());
    platform::Socket sender = platform::Socket::Udp();
    if (!console || !sender.valid()) {
        Status(status::kSocketError);
        return;
    }
    Log("create send socket\n");
    platform::Socket receiver = platform::Socket::Udp();
    if (!receiver.valid()) {
        Status(status::kSocketError);
        return;
    }
    Log("create receive socket\n");
    if (!receiver.Bind(platform::kAnyAddress, options_.receivePort)) {
        Status(status::kBindError);
        return;
    }
    Log("bind\n");
    converter_.Reset();

    bool first = true;
    const char heartbeat = options_.profile.heartbeat;
    while (!Ended(generation)) {
        if (options_.logPackets)
            Log("sendto\n");
        const int sent = sender.SendTo(&heartbeat, 1, *console, options_.heartbeatPort);
        if (sent < 0) {
            Status(status::kSendError);
            break;
        }
        if (options_.logPackets)
            Log("send %d bytes.\n", sent);
        int size = 0;
        const Wait wait = WaitForPacket(receiver, *console, generation, size);
        if (wait == Wait::kEnd)
            break;
        if (wait == Wait::kTimeout) {
            Log(" select timeout.\n");
            continue;
        }
        if (wait == Wait::kError) {
            Status(status::kReceiveError);
            break;
        }
        if (first) {
            first = false;
            Status(status::kConnected);
        }
        if (options_.logPackets)
            Log("recv %d bytes. (struct %dbytes)\n", size, static_cast<int>(kPacketBytes));
        DecryptPacket(buffer_, kPacketBytes, options_.profile.keyText, kNonceMask);
        const auto packet = DecodePacket(buffer_, kPacketBytes);
        if (options_.logPackets)
            Log("magic = 0x%x\n", packet ? packet->magic : 0u);
        if (!packet || packet->magic != kPacketMagic) {
            Log(" invalid data.\n");
            break;
        }
        packets_.fetch_add(1);
        const Outcome outcome = converter_.Convert(*packet, kPacketInterval);
        if (options_.logPackets)
            Log("update %f: flags %d\n", kPacketInterval, packet->flags);
        if (outcome == Outcome::kRecord) {
            exchange_.Publish(&converter_.record(), false);
        } else if (outcome == Outcome::kGoHome) {
            exchange_.Publish(nullptr, true);
        }
    }
    Status(status::kDisconnected);
}

void Driver::MotionThread() {
    platform::SetCurrentThreadName("gtlink-motion");
    Log("enter simulator loop\n");
    GtMotionRecord record{};
    bool goHome = false;
    while (!finalize_.load()) {
        if (!exchange_.Take(record, goHome)) {
            platform::SleepMs(kMotionIdleMs);
            continue;
        }
        if (options_.logPackets)
            Log("tick simulator loop\n");
        if (goHome) {
            goHomes_.fetch_add(1);
            if (options_.logPackets)
                Log("go home\n");
            continue;
        }
        if (motion_.send(&record) < 0) {
            Log("ormcsGTPhysicsSend error\n");
        } else {
            recordsSent_.fetch_add(1);
        }
    }
}

}  // namespace gtlink
