#pragma once

#include <mutex>

#include "board_link.h"
#include "cueing.h"

namespace engine {

/// The library's single engine object: built when the library is loaded, destroyed when it is
/// unloaded (closing any open link on the way). The exported functions are thin entry points
/// into it. Other families of the library (discovery, field buses, internal output, monitor)
/// keep their own objects beside it and plug into the link and the cueing step through the hooks
/// these classes offer.
class Engine {
  public:
    Engine() {
        cueing.SetSlewLimit(kDefaultSlewLimit);
        link.DeferDrains(true);
    }

    MotionCueing cueing;
    BoardLink link;

    /// The link lock. The run thread and the actuator setting dialog (its user-interface thread
    /// and its effect-test worker) use the link at the same time, so every export that reaches
    /// the link or the cueing state it sends from holds this lock for the whole call (LinkAccess):
    /// a step's or a centring's frames are collected and written as one piece, and no frame of
    /// another thread gets between them or into their batch.
    ///
    /// What it is held for is short: a cueing step's arithmetic, handing the bytes to the serial
    /// driver or the TCP socket, a non-blocking read. The wait of a serial write for the wire
    /// (a dialog's test move at a low baud rate, a request) comes after the lock is released, so
    /// the run thread's tick never waits for another thread's bytes to leave the line, only
    /// (at most) for one call of that thread to hand them over.
    std::mutex linkMutex;
};

/// The engine object of this process.
Engine& TheEngine();

/// Holds the engine's link lock for one export call; a serial wait for the wire that the call
/// owes runs after the lock is released.
class LinkAccess {
  public:
    explicit LinkAccess(Engine& e) : engine_(e), lock_(e.linkMutex) {}
    ~LinkAccess() {
        const bool drain = engine_.link.TakeOwedDrain();
        lock_.unlock();
        if (drain) {
            engine_.link.DrainSerial();
        }
    }
    LinkAccess(const LinkAccess&) = delete;
    LinkAccess& operator=(const LinkAccess&) = delete;

  private:
    Engine& engine_;
    std::unique_lock<std::mutex> lock_;
};

}  // namespace engine
