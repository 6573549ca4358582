// A shared library with its own copy of the platform library, loaded by the tests the way the
// control program loads libormcs.so, to check that both copies share the process-wide state.
#include <cstdint>

#include "platform/clock.h"
#include "platform/message_registry.h"
#include "platform/socket.h"

extern "C" __attribute__((visibility("default"))) int probe_post(std::uintptr_t target,
                                                                 uint32_t msg) {
    return platform::PostMessage(target, msg, 1, 2) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) uint64_t probe_now_ms() {
    return platform::NowMs();
}

extern "C" __attribute__((visibility("default"))) int probe_sockets_started() {
    return platform::SocketsStarted() ? 1 : 0;
}
