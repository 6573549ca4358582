// The run thread's fixed costs per tick, apart from the step and its send:
//  - BM_RemoteBlockTick: looking for a remote-setting request and publishing the frame, as
//    every tick does (a block of its own under a name of this process);
//  - BM_DeadlineSleep/<us>: one sleep of the run thread to an absolute deadline <us> ahead;
//    CPU time per sleep is the figure (real time is the sleep itself).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/remote_setting_block.h"
#include "platform/deadline_sleeper.h"

namespace {

void BM_RemoteBlockTick(benchmark::State& state) {
    core::RemoteSettingBlock block("Local\\rig_tick_bench_" + std::to_string(::getpid()));
    if (!block.Open()) {
        state.SkipWithError("the remote-setting block cannot be created");
        return;
    }
    core::RemoteSettingPayload payload{};
    std::memcpy(payload.gameKey, u"bench.exe", 20);
    block.Publish(payload, true);
    core::RemoteSettingPayload request{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(block.ReceiveChange(request));
        ++payload.vehicleStatus.gear;
        benchmark::DoNotOptimize(block.Publish(payload, false));
    }
}
BENCHMARK(BM_RemoteBlockTick);

void BM_DeadlineSleep(benchmark::State& state) {
    platform::DeadlineSleeper sleeper;
    const auto aheadNs = static_cast<std::int64_t>(state.range(0)) * 1000;
    for (auto _ : state) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::int64_t nowNs = now.tv_sec * 1000000000LL + now.tv_nsec;
        // The next whole millisecond at least aheadNs from now: deadlines are in milliseconds.
        const auto deadlineMs = static_cast<std::uint64_t>((nowNs + aheadNs) / 1000000 + 1);
        sleeper.SleepUntilMs(deadlineMs);
    }
}
BENCHMARK(BM_DeadlineSleep)->Arg(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
