#pragma once

// State that must exist once per process although the static platform library is linked into
// several modules (the control program, libormcs.so, test programs). Each copy would otherwise
// keep its own message registry and test clock, and a post from the motion library to a window
// of the control program would find no target.
//
// The executable owns the one instance: every executable that links `platform` gets a small
// exported accessor (process_state_anchor.cpp, added by the build to executables only, so no
// shared library exports anything extra). Every copy looks that accessor up once; when the
// executable has none (a game loading a plug-in), the copy uses an instance of its own.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/message_registry.h"

namespace platform::detail {

struct Target;

struct ProcessState {
    /// Guards against copies built from different sources meeting in one process.
    static constexpr uint32_t kMagic = 0x4F524D31;  // "ORM1"
    uint32_t magic = kMagic;
    uint32_t size = sizeof(ProcessState);

    std::mutex registryMutex;
    std::map<TargetHandle, std::shared_ptr<Target>> targets;
    TargetHandle nextHandle = 1;

    std::atomic<Clock*> testClock{nullptr};
    std::atomic<bool> socketsStartupFails{false};
};

/// The process-wide instance (never destroyed: other threads may still use it during exit).
ProcessState& TheProcessState();

}  // namespace platform::detail

/// Name of the accessor exported by executables.
#define RIG_PLATFORM_STATE_SYMBOL "ormix_platform_process_state_v1"
