// The send tick runs on fixed records: no heap allocation once the game is found. Counted by
// replacing the global allocation functions of this test program.
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/message_registry.h"
#include "run_fixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the allocator is the sanitizer's: count through its hooks, since
// replacing operator new would pair our free() with its allocations.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          size_t),
                                                         void (*onFree)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1);
}
void OnFree(const volatile void*) {}
[[maybe_unused]] const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
// GCC 12 pairs the inlined replacement delete with other allocation functions and warns about a
// mismatch that cannot happen: both sides are the ones below.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace core {
namespace {

using TickAllocationTest = RunFixture;

TEST_F(TickAllocationTest, SendingTicksDoNotAllocate) {
    // Status messages go to the queue a front end without windows uses, so posting them is
    // part of what must not allocate.
    platform::MessageQueue statusQueue;
    GameProcess game(gameName_);
    StartRun(Serial(), MainFlags{}, statusQueue.handle());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(100);
    // Between the alive checks (every second) the machine only ticks; count over 900 ms.
    ASSERT_TRUE(RunUntilState(kRunAliveRequest, 1100));
    RunFor(20);
    const int sends = engine_.sends;
    g_allocations = 0;
    g_counting = true;
    RunFor(900);
    g_counting = false;
    EXPECT_GE(engine_.sends - sends, 80);
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace core
