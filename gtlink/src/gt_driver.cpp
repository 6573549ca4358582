/*
 * Links the console connection to the motion library over two threads. The communication thread
 * sends the profile's heartbeat byte to the console and waits for full packets from the console's
 * address. It decrypts, decodes and converts each packet, then publishes a record or a go-home
 * request through `exchange_`. The motion thread takes what is published, opens the library and
 * retries while it fails, sends records, and closes the library on an emergency stop. The threads
 * share atomic flags: `rest_`, `motionReady_`, `stopped_` and `finalize_`. `Connect` and
 * `Disconnect` bump a generation number to end the running connection, and `Finalize` joins both
 * threads before the library's close.
 */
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

// `kNoConsole` keeps the default text. `kNone` means the console's packets arrive and decrypt but
// the converter gave no record, as during its warm-up.
std::string rig::AtCentre(Rest why) {
    const char* text = "not connected to the console";
    switch (why) {
        case Rest::kNoConsole:
            break;
        case Rest::kWaiting:
            text = "waiting for the console's packets";
            break;
        case Rest::kSilent:
            text = "no packets from the console";
            break;
        case Rest::kUndecryptable:
            text = "the console's packets do not decrypt";
            break;
        case Rest::kPaused:
            text = "game paused";
            break;
        case Rest::kLoading:
            text = "game loading";
            break;
        case Rest::kOffTrack:
            text = "car not on track";
            break;
        case Rest::kNone:
            text = "no new records";
            break;
    }
    return std::string("At centre: ") + text;
}

// Codes -1 to -3 are the motion session's documented `Open` results; any other code is shown as it
// is, so -5 gives "the motion library did not open (-5)". The text says "trying again" because the
// motion thread retries after `openRetryMs`.
std::string rig::OpenFailed(int code) {
    std::string why;
    switch (code) {
        case -1:
            why =
                "the controller link did not open (serial port or board address in the "
                "communication settings)";
            break;
        case -2:
            why = "the controller board does not answer (power, cable, baud rate)";
            break;
        case -3:
            why = "EtherCAT and Motionnet are driven by rigCTL only";
            break;
        default:
            why = "the motion library did not open (" + std::to_string(code) + ")";
            break;
    }
    return "No link: " + why + "; trying again";
}

Driver::Driver(DriverOptions options, MotionApi motion, StatusCallback onStatus)
    : options_(options), motion_(motion), onStatus_(std::move(onStatus)) {
    // A port of 0 in the options means the profile's own port.
    if (options_.heartbeatPort == 0)
        options_.heartbeatPort = options_.profile.heartbeatPort;
    if (options_.receivePort == 0)
        options_.receivePort = options_.profile.receivePort;
}

Driver::~Driver() {
    Finalize();
}

// Runs once. When sockets did not start, the library is still opened but neither thread starts, so
// nothing is received or sent.
void Driver::Start() {
    if (started_)
        return;
    started_ = true;
    const bool sockets = platform::SocketsStarted();
    if (!sockets)
        Log("winsock initialize error.(%d)\n", -1);
    // The first Open happens here, so motionReady() is known when Start returns; the motion
    // thread tries again while it fails (the board may be switched on later).
    OpenMotion();
    Log(motionReady_ ? "Simulator initialize ok.\n" : "Simulator initialize error.\n");
    UpdateRigStatus();
    if (!sockets)
        return;
    communication_ = std::thread([this] { CommunicationThread(); });
    // Without an open function there is no motion thread; records are still published but never
    // taken.
    if (motion_.open != nullptr)
        motionLoop_ = std::thread([this] { MotionThread(); });
}

// Does nothing without a library or when already open. `nextOpenMs_` counts from this attempt even
// on success: with `openRetryMs` 2000, a failed attempt at t=10000 allows the next at t=12000.
// Clearing `sendFailed_` and `lastSendMs_` makes the status start from rest after each open.
void Driver::OpenMotion() {
    if (motion_.open == nullptr || motionReady_.load())
        return;
    RigStatus(rig::kOpening);
    openResult_ = motion_.open();
    motionReady_.store(openResult_ == 0);
    nextOpenMs_ = platform::NowMs() + static_cast<std::uint64_t>(options_.openRetryMs);
    sendFailed_ = false;
    lastSendMs_ = 0;
    if (openResult_ != 0)
        Log("motion library open failed (%d)\n", openResult_);
}

// Only raises the flag and wakes the motion thread; that thread does the close, so the library is
// never used from two threads at once.
void Driver::EmergencyStop() {
    Log("emergency stop\n");
    stopped_.store(true);
    motionWake_.notify_all();
}

void Driver::Resume() {
    Log("emergency stop released\n");
    stopped_.store(false);
    motionWake_.notify_all();
}

std::string Driver::rigStatus() const {
    std::lock_guard<std::mutex> lock(rigMutex_);
    return rigText_;
}

// An unchanged text is neither logged nor reported, which matters because `UpdateRigStatus` runs
// on every motion loop pass. The callback runs outside the lock.
void Driver::RigStatus(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(rigMutex_);
        if (text == rigText_)
            return;
        rigText_ = text;
    }
    Log("rig: %s\n", text.c_str());
    if (onRigStatus_)
        onRigStatus_(text);
}

// The first matching case wins: stop, no library, failed open, failed send, recent send, rest
// reason. With `silenceMs` 1000 and the last send at 5000 ms, the status reads following at 5800
// and at centre from 6000.
void Driver::UpdateRigStatus() {
    if (stopped_.load()) {
        RigStatus(rig::kStopped);
    } else if (motion_.open == nullptr) {
        RigStatus(rig::kNoLibrary);
    } else if (!motionReady_.load()) {
        RigStatus(rig::OpenFailed(openResult_));
    } else if (sendFailed_) {
        RigStatus(rig::kSendFailed);
    } else if (lastSendMs_ != 0 &&
               platform::NowMs() - lastSendMs_ < static_cast<std::uint64_t>(options_.silenceMs)) {
        RigStatus(rig::kFollowing);
    } else {
        RigStatus(rig::AtCentre(rest_.load()));
    }
}

// Only dotted IPv4 text within `kMaxAddressText` is taken. Bumping the generation makes `Ended`
// true for the running connection, so it stops and the communication thread picks up the new
// target.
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

// The empty target ends the running connection, and the communication thread then idles until
// `Connect`.
void Driver::Disconnect() {
    Log("requestDisconnect\n");
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        target_.clear();
        currentGeneration_.store(++generation_);
    }
    targetChanged_.notify_all();
}

// `finalize_` is set and both threads are woken and joined before `close`, so no send can overlap
// the close. A second call does nothing.
void Driver::Finalize() {
    if (finalized_)
        return;
    finalized_ = true;
    Log("requestFinalize\n");
    finalize_.store(true);
    targetChanged_.notify_all();
    motionWake_.notify_all();
    if (communication_.joinable())
        communication_.join();
    if (motionLoop_.joinable())
        motionLoop_.join();
    // Centres every actuator and closes the link, also after a stop (then it does nothing).
    if (started_ && motion_.close != nullptr)
        motion_.close();
    motionReady_.store(false);
}

// Each connection loop and each packet wait checks this, so a `Connect`, `Disconnect` or
// `Finalize` stops them within one wait slice.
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
            // Waits at most `targetPollMs`; the outer loop rechecks `finalize_` either way.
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
        // Returns early only on a new generation or on finalize; otherwise the wait times out and
        // the same target is connected again.
        targetChanged_.wait_for(lock, std::chrono::milliseconds(options_.targetPollMs),
                                [&] { return finalize_.load() || generation_ != generation; });
    }
    Log("finalize\n");
}

// Reports silence once per quiet spell: only after the console was heard and after `silenceMs`
// without a good packet. `silent_` is cleared by the next good packet. An undecryptable reason is
// kept because it says more.
void Driver::NoteSilence() {
    if (!heardConsole_ || silent_)
        return;
    if (platform::NowMs() - lastGoodPacketMs_.load() <
        static_cast<std::uint64_t>(options_.silenceMs))
        return;
    silent_ = true;
    if (rest_.load() != rig::Rest::kUndecryptable)
        rest_.store(rig::Rest::kSilent);
    Log(" no packets for %d ms.\n", options_.silenceMs);
    Status(status::kNoPackets);
}

// `kPacket` sets `size` and `fromPort`. `kTimeout` means `packetWaitMs` passed without a full
// packet, or the readiness wait failed. `kError` means a receive failed, and `kEnd` means the
// connection was ended.
Driver::Wait Driver::WaitForPacket(platform::Socket& socket, in_addr_t console,
                                   std::uint16_t consolePort, std::uint64_t generation, int& size,
                                   std::uint16_t& fromPort) {
    const std::uint64_t deadline =
        platform::NowMs() + static_cast<std::uint64_t>(options_.packetWaitMs);
    for (;;) {
        if (Ended(generation))
            return Wait::kEnd;
        const std::uint64_t now = platform::NowMs();
        if (now >= deadline)
            return Wait::kTimeout;
        // A deadline 350 ms away waits 100 ms; one 40 ms away waits 40 ms.
        const int slice = static_cast<int>(std::min<std::uint64_t>(deadline - now, kWaitSliceMs));
        if (options_.logPackets)
            Log("select\n");
        const int ready = socket.WaitReadable(slice);
        // Checked after every slice, so silence is noticed even while other datagrams keep
        // arriving.
        NoteSilence();
        if (ready < 0) {
            Log(" select error.\n");
            return Wait::kTimeout;
        }
        if (ready == 0)
            continue;
        if (options_.logPackets)
            Log("recvfrom\n");
        in_addr_t from = 0;
        const int n = socket.ReceiveFrom(buffer_, sizeof buffer_, &from, &fromPort);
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
        // Once the console's packets came from one port, datagrams from its address but another
        // port are someone else's (any program on that machine, or a forged source address).
        if (consolePort != 0 && fromPort != consolePort) {
            ignored_.fetch_add(1);
            Log(" ignored %d bytes from port %d of the console's address.\n", n,
                static_cast<int>(fromPort));
            continue;
        }
        // Longer datagrams pass; only their first `kPacketBytes` bytes are decrypted and decoded.
        if (static_cast<std::size_t>(n) < kPacketBytes) {
            ignored_.fetch_add(1);
            Log(" ignored a short datagram (%d bytes).\n", n);
            continue;
        }
        size = n;
        return Wait::kPacket;
    }
}

// One connection runs from socket setup to its end. Each loop pass sends one heartbeat and then
// handles one wait result, so the console gets a heartbeat per packet received and per timeout.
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
    heardConsole_ = false;
    silent_ = false;
    rest_.store(rig::Rest::kWaiting);

    // The port the console's packets come from: learnt from the first packet that decrypts.
    std::uint16_t consolePort = 0;
    // Counts consecutive undecryptable packets; a good packet resets it to 0.
    int badRun = 0;
    const char* endText = status::kDisconnected;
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
        std::uint16_t fromPort = 0;
        const Wait wait =
            WaitForPacket(receiver, *console, consolePort, generation, size, fromPort);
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
        if (options_.logPackets)
            Log("recv %d bytes. (struct %dbytes)\n", size, static_cast<int>(kPacketBytes));
        // Decrypts in place, so `buffer_` then holds the plain packet for decoding.
        DecryptPacket(buffer_, kPacketBytes, options_.profile.keyText, kNonceMask);
        const auto packet = DecodePacket(buffer_, kPacketBytes);
        if (options_.logPackets)
            Log("magic = 0x%x\n", packet ? packet->magic : 0u);
        if (!packet || packet->magic != kPacketMagic) {
            // Only a run of them ends the connection: the console on the other protocol sends
            // nothing else, while one forged or damaged datagram must change nothing.
            ignored_.fetch_add(1);
            rest_.store(rig::Rest::kUndecryptable);
            Log(" invalid data.\n");
            if (++badRun >= options_.badPacketRun) {
                Log(" %d packets in a row did not decrypt.\n", badRun);
                endText = status::kUndecryptable;
                break;
            }
            continue;
        }
        badRun = 0;
        // The first valid packet fixes the port; from then on `WaitForPacket` ignores the console
        // address's other ports.
        if (consolePort == 0) {
            consolePort = fromPort;
            Log("console sends from port %d\n", static_cast<int>(consolePort));
        }
        lastGoodPacketMs_.store(platform::NowMs());
        if (!heardConsole_ || silent_) {
            heardConsole_ = true;
            silent_ = false;
            Status(status::kConnected);
        }
        packets_.fetch_add(1);
        // A valid packet clears only the connection-level reasons; paused, loading and off-track
        // are set by the outcome below.
        const rig::Rest before = rest_.load();
        if (before == rig::Rest::kWaiting || before == rig::Rest::kSilent ||
            before == rig::Rest::kUndecryptable)
            rest_.store(rig::Rest::kNone);
        // The fixed 60 Hz interval is passed as `dt`, not the measured time between packets.
        const Outcome outcome = converter_.Convert(*packet, kPacketInterval);
        if (options_.logPackets)
            Log("update %f: flags %d\n", kPacketInterval, packet->flags);
        if (outcome == Outcome::kRecord) {
            rest_.store(rig::Rest::kNone);
            exchange_.Publish(&converter_.record(), false);
        } else if (outcome == Outcome::kGoHome) {
            rest_.store((packet->flags & kFlagPaused) != 0 ? rig::Rest::kPaused
                                                           : rig::Rest::kOffTrack);
            // A null record with `true` asks the motion thread for a go-home. A `kNothing` outcome
            // changes the reason only while the loading flag is set.
            exchange_.Publish(nullptr, true);
        } else if ((packet->flags & kFlagLoading) != 0) {
            rest_.store(rig::Rest::kLoading);
        }
    }
    // However the loop ended, the reason returns to no console. The status reads disconnected
    // unless a run of undecryptable packets ended it.
    rest_.store(rig::Rest::kNoConsole);
    Status(endText);
}

void Driver::MotionThread() {
    platform::SetCurrentThreadName("gtlink-motion");
    Log("enter simulator loop\n");
    GtMotionRecord record{};
    bool goHome = false;
    bool wasStopped = false;
    while (!finalize_.load()) {
        // The stop first: the library's close centres every actuator and closes the link, and
        // nothing is sent or opened until the stop is released.
        const bool stopped = stopped_.load();
        // After a release, the library reopens at once instead of after the retry time.
        if (wasStopped && !stopped)
            nextOpenMs_ = 0;  // released: open again at once
        wasStopped = stopped;
        if (stopped) {
            if (motionReady_.load()) {
                motion_.close();
                motionReady_.store(false);
                Log("motion library closed by the emergency stop\n");
            }
        } else if (!motionReady_.load() && platform::NowMs() >= nextOpenMs_) {
            OpenMotion();
        }
        // Fills `record` and `goHome` when something was published since the last take.
        const bool taken = exchange_.Take(record, goHome);
        if (taken && options_.logPackets)
            Log("tick simulator loop\n");
        // A go-home sends nothing; it is only counted.
        if (taken && goHome) {
            goHomes_.fetch_add(1);
            if (options_.logPackets)
                Log("go home\n");
        } else if (taken && motionReady_.load() && !stopped_.load()) {
            if (motion_.send(&record) < 0) {
                Log("ormcsGTPhysicsSend error\n");
                sendFailed_ = true;
            } else {
                sendFailed_ = false;
                recordsSent_.fetch_add(1);
                lastSendMs_ = platform::NowMs();
            }
        }
        UpdateRigStatus();
        // Sleeps only when nothing was taken, for at most `kMotionIdleMs`. Stop, resume and
        // finalize wake it early; after a take the loop runs again at once.
        if (!taken) {
            std::unique_lock<std::mutex> lock(motionWakeMutex_);
            motionWake_.wait_for(lock, std::chrono::milliseconds(kMotionIdleMs));
        }
    }
}

}  // namespace gtlink
