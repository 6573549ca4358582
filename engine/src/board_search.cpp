#include "board_search.h"

#include <cstdint>

#include "board_reply.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/thread.h"
#include "udp_receiver.h"

namespace engine {

/// Parameters of one search, owned by its thread (and by the BoardSearch until it is joined).
struct BoardSearch::Run {
    BoardSearchCallback callback = nullptr;
    void* user = nullptr;
    int port = 0;
    int timeoutMs = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
};

namespace {

// Set on a search thread so Stop()/Start() called from its callback can tell.
thread_local bool tlsOnSearchThread = false;
thread_local std::atomic<bool>* tlsStopFlag = nullptr;

struct DeliverContext {
    BoardSearchCallback callback;
    void* user;
    const std::atomic<bool>* stop;
};

void DeliverReply(void* user, std::uint32_t sender, const std::uint8_t* content,
                  std::size_t length) {
    auto* ctx = static_cast<DeliverContext*>(user);
    BoardInfo board{};
    int tcpPort = 0;
    // A reply that arrives in the same datagram after a stop is not reported.
    if (ctx->stop->load() || !ParseBoardReply(content, length, board, tcpPort)) {
        return;
    }
    ctx->callback(ctx->user, static_cast<int>(sender), &board, tcpPort);
}

}  // namespace

BoardSearch::~BoardSearch() {
    Stop();
}

void BoardSearch::ThreadMain(std::shared_ptr<Run> run) {
    tlsOnSearchThread = true;
    tlsStopFlag = &run->stop;
    platform::SetCurrentThreadName("ormcs-search");
    DeliverContext ctx{run->callback, run->user, &run->stop};
    UdpReceiver receiver(UdpReceiver::MakeBroadcastSocket(), &DeliverReply, &ctx);
    if (receiver.Broadcast(kBoardSearchRequest, sizeof kBoardSearchRequest, run->port)) {
        const std::uint64_t start = platform::NowMs();
        while (!run->stop.load()) {
            // The time-out is compared in whole seconds, as the boards' tools always did:
            // a time-out of 1500 ms ends the search after 2 s.
            const std::uint64_t elapsed = platform::NowMs() - start;
            if (run->timeoutMs > 0 &&
                elapsed / 1000 * 1000 >= static_cast<std::uint64_t>(run->timeoutMs)) {
                break;
            }
            receiver.Poll();
            platform::BeginTimerResolution(1);
            platform::SleepMs(1);
            platform::EndTimerResolution(1);
        }
    }
    run->finished.store(true);
}

bool BoardSearch::Start(BoardSearchCallback callback, void* user, int udpPort, int timeoutMs) {
    if (tlsOnSearchThread) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    StopLocked();
    if (callback == nullptr || !platform::SocketsStarted()) {
        return false;
    }
    auto run = std::make_shared<Run>();
    run->callback = callback;
    run->user = user;
    run->port = udpPort;
    run->timeoutMs = timeoutMs;
    try {
        thread_ = std::thread(&BoardSearch::ThreadMain, run);
    } catch (...) {
        return false;
    }
    run_ = std::move(run);
    return true;
}

void BoardSearch::Stop() {
    if (tlsOnSearchThread) {
        if (tlsStopFlag != nullptr) {
            tlsStopFlag->store(true);
        }
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    StopLocked();
}

void BoardSearch::StopLocked() {
    if (run_) {
        run_->stop.store(true);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    run_.reset();
}

bool BoardSearch::Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return run_ && !run_->finished.load();
}

BoardSearch& TheBoardSearch() {
    static BoardSearch search;
    return search;
}

}  // namespace engine
