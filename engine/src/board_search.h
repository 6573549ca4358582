#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "ormcs/board_records.h"

/// The board search thread behind the communication dialog's IP search: broadcasts the request
/// once and reports every answering board through the caller's function until stopped or timed
/// out.
namespace engine {

/// Called on the search thread once per reply: (user, sender IPv4 in host order, the board's
/// identity, its TCP port). The result is ignored.
using BoardSearchCallback = int (*)(void* user, int ipv4HostOrder, const BoardInfo* board,
                                    int tcpPort);

/// Owner of the one search thread of the library.
///
/// Two questions the protocol leaves open are settled here:
/// - A start while a search runs first stops that search and waits for its thread to end, then
///   starts the new one. Every search thread owns its own copy of the parameters and its own
///   stop flag, so no two threads ever share one parameter set.
/// - Stop() sets the stop flag and waits for the thread, so once it returns the callback is
///   never called again and the caller may free its user value (a dialog can close safely).
///   The thread checks the flag at least every millisecond, so the wait is short; the callback
///   must therefore not block on the thread that calls Stop().
/// Called from the search thread itself (inside the callback), Stop() only sets the flag, and
/// Start() is refused, since a thread cannot wait for its own end.
class BoardSearch {
  public:
    BoardSearch() = default;
    ~BoardSearch();
    BoardSearch(const BoardSearch&) = delete;
    BoardSearch& operator=(const BoardSearch&) = delete;

    /// Starts a search: broadcast to `udpPort`, run until stopped, or until the elapsed time
    /// rounded down to whole seconds reaches `timeoutMs` (0: no time-out). False when the
    /// socket library is not started, the callback is null, or the thread cannot start.
    bool Start(BoardSearchCallback callback, void* user, int udpPort, int timeoutMs);

    /// Stops a running search and waits until its thread has ended.
    void Stop();

    /// True while a search thread is running (tests wait on it).
    bool Running() const;

  private:
    struct Run;
    static void ThreadMain(std::shared_ptr<Run> run);
    void StopLocked();

    mutable std::mutex mutex_;
    std::thread thread_;
    std::shared_ptr<Run> run_;
};

/// The one board search of the library.
BoardSearch& TheBoardSearch();

}  // namespace engine
