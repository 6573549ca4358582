#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/message_registry.h"
#include "platform/socket.h"

namespace platform {
namespace {

// The probe library carries its own copy of the platform code, as libormcs.so does; posts,
// the test clock and the socket flag must still be one per process.
TEST(ProcessState, SharedLibraryCopySharesRegistryClockAndSocketFlag) {
    std::string error;
    auto lib = DynamicLibrary::Open(RIG_STATE_PROBE, &error);
    ASSERT_NE(lib, nullptr) << error;
    auto post = lib->Function<int (*)(std::uintptr_t, uint32_t)>("probe_post");
    auto now = lib->Function<uint64_t (*)()>("probe_now_ms");
    auto started = lib->Function<int (*)()>("probe_sockets_started");
    ASSERT_TRUE(post && now && started);

    {
        MessageQueue queue;
        ASSERT_EQ(post(queue.handle(), 0x8123), 1);
        Message m;
        ASSERT_TRUE(queue.WaitOne(m, 0));
        EXPECT_EQ(m.msg, 0x8123u);
        EXPECT_EQ(m.wparam, 1u);
        EXPECT_EQ(m.lparam, 2);
        TargetHandle gone = queue.handle();
        UnregisterTarget(gone);
        EXPECT_EQ(post(gone, 1), 0);
    }

    ManualClock clock(123456);
    SetClockForTesting(&clock);
    EXPECT_EQ(now(), 123456u);
    SetClockForTesting(nullptr);

    SetSocketsStartupFailureForTesting(true);
    EXPECT_EQ(started(), 0);
    SetSocketsStartupFailureForTesting(false);
    EXPECT_EQ(started(), 1);
}

}  // namespace
}  // namespace platform
