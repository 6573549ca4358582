// Cost of one cueing step for actuator type 4 (body, seat and base stages, eight slots):
//  - BM_StepCompute: the step alone, commands handed to a sink that drops them;
//  - BM_StepOverTcp: the exported ormcsSendControlMicon with the link on a loopback TCP sink,
//    so the frames' write cost shows as the difference between the two;
//  - BM_StepWritesOverTcp: the same step through the library's link object, counting the link
//    writes (system calls) and the skipped steps per step;
//  - BM_SlowSerialLine: a 19 200 baud line on a pseudo-terminal read at the line rate, ticks
//    every 10 ms of a test clock: the lag from a step to the board decoding it, in ticks;
//  - BM_TickWireTime/<type>: bytes of one tick's frames per actuator type and their wire time.
// Counters: heap allocations per step (must be 0 with the monitor closed), bytes on the wire per
// step, and the wire time those bytes need on a serial line at 250 000 and 1 000 000 baud (8N1:
// ten bit times per byte).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "board_frames.h"
#include "board_link.h"
#include "core/link_capacity.h"
#include "cueing.h"
#include "ormcs/ormcs.h"
#include "platform/clock.h"
#include "platform/pseudo_terminal.h"
#include "platform/tcp_stream.h"
#include "platform/thread.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Counting replacements of the global allocation functions; exported so the library's own
// allocations are counted too. GCC 12 pairs the inlined replacement delete with the library's
// operator new and warns about a mismatch that cannot happen: both sides are the ones below.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((visibility("default"))) void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) {
        return p;
    }
    throw std::bad_alloc();
}
__attribute__((visibility("default"))) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((visibility("default"))) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

ActuatorSetting Layout() {
    ActuatorSetting s{};
    s.OM = 4;
    s.geometry[4] = ActuatorGeometry{1500, 1500, 2600};
    const int slots[8] = {22, 23, 24, 25, 26, 27, 29, 30};
    for (int i = 0; i < 8; ++i) {
        ActuatorSlot& slot = s.slot[slots[i]];
        slot.INF_AXISNO = i + 1;
        slot.INF_CENTER = 2000;
        slot.INF_STROKE = 4000;
        slot.INF_DATA1 = 160;
        slot.INF_DATA2 = 140;
        slot.INF_TYPE = slots[i];
    }
    return s;
}

struct Settings {
    BodySetting body{};
    ChairSetting chair{};
    BodyBaseSetting base{};
    ShiftShockSetting shift{};
    Settings() {
        body.BODY_MODE = 1;
        body.BODY_AVG = 10;
        body.BODY_RATE_FL = body.BODY_RATE_FR = body.BODY_RATE_UD = 1.0;
        body.BODY_EFFECT = 1;
        chair.CHAIR_MODE = 1;
        chair.CHAIR_AVG = 10;
        chair.CHAIR_RATE_FB = chair.CHAIR_RATE_RL = 1.0;
        chair.CHAIR_RATE_R_R = chair.CHAIR_RATE_R_F = 0.5;
        chair.CHAIR_SLIDE_S = 0.05;
        base.BODYBASE_MODE = 2;
        base.BODYBASE_MULTI_4 = base.BODYBASE_MULTI_5 = 1.0;
        base.BODYBASE_MULTI_8 = base.BODYBASE_MULTI_9 = 1.0;
        base.BODYBASE_REAR_MODOSHI = base.BODYBASE_FRONT_MODOSHI = 5.0;
        base.BODYBASE_REAR_ZERO = base.BODYBASE_FRONT_ZERO = 50.0;
        shift.SHIFTSHOCK_VALID = 1;
        for (int g = 0; g < 6; ++g) {
            shift.SHIFTSHOCK_RATE[g] = 1.5;
            shift.SHIFTSHOCK_TIMER[g] = 300;
        }
    }
};

// A sample that changes every step, so no stage can settle into a trivial path.
MotionBlock Sample(long i) {
    MotionBlock m{};
    const double t = static_cast<double>(i) * 0.01;
    m.localVelZ = -30.0;
    m.localVelX = -3.0 * std::sin(t);
    m.gX = 4.0 * std::sin(t);
    m.gZ = -2.0 * std::cos(t);
    m.roll = 0.05 * std::sin(t);
    m.pitch = 0.03 * std::cos(t);
    m.yaw = t;
    m.sampleTime = t;
    m.positionX = 30.0 * t;
    m.heading = 0.1 * t;
    m.wheelRotFL = m.wheelRotFR = m.wheelRotRL = m.wheelRotRR = 100.0;
    return m;
}

class DropSink final : public engine::ActuatorCommandSink {
  public:
    int SendActuator(const ActuatorSlot&, const ActuatorMove&, const ActuatorTarget& t,
                     const BoardInfo&, int, engine::CommandSource) override {
        benchmark::DoNotOptimize(t.position);
        ++commands;
        return 0;
    }
    // Every step follows on from its own: the cost measured is that of a rig in motion.
    engine::SentPosition LastSent(int) const override { return {true, true, 0}; }
    long commands = 0;
};

void Report(benchmark::State& state, long allocations, double bytesPerStep) {
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    state.counters["bytes_per_step"] = bytesPerStep;
    state.counters["wire_us_250k"] = bytesPerStep * 10.0 / 250000.0 * 1e6;
    state.counters["wire_us_1M"] = bytesPerStep * 10.0 / 1000000.0 * 1e6;
}

void BM_StepCompute(benchmark::State& state) {
    engine::MotionCueing cueing;
    ActuatorSetting layout = Layout();
    cueing.SetActuatorSetting(&layout);
    Settings s;
    cueing.SetState(&s.body, &s.chair, &s.base, &s.shift);
    DropSink sink;
    const BoardInfo board{1, {'1', '0', '5'}, 0};
    VehicleStatus status{};
    status.gear = 3;
    long i = 0;
    for (; i < 60; ++i) {
        const MotionBlock m = Sample(i);
        cueing.Step(&m, &status, &board, 0, nullptr, sink);
    }
    sink.commands = 0;
    const long before = gAllocations.load();
    for (auto _ : state) {
        const MotionBlock m = Sample(++i);
        double slip = 0;
        benchmark::DoNotOptimize(cueing.Step(&m, &status, &board, 0, &slip, sink));
    }
    const long allocations = gAllocations.load() - before;
    // Legacy frames for this board: 26 bytes per command.
    Report(state, allocations,
           static_cast<double>(sink.commands) * 26.0 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StepCompute);

void BM_StepOverTcp(benchmark::State& state) {
    auto listener = platform::TcpListener::Listen(0x7F000001, 0);
    if (!listener) {
        state.SkipWithError("no loopback listener");
        return;
    }
    std::atomic<bool> stop{false};
    std::atomic<long> received{0};
    std::thread drain([&] {
        auto peer = listener->Accept(5000);
        char buf[4096];
        while (peer && !stop.load()) {
            const int n = peer->ReceiveNow(buf, sizeof buf);
            if (n > 0) {
                received.fetch_add(n);
            } else if (n < 0) {
                break;
            } else {
                platform::SleepMs(1);
            }
        }
    });
    ComSetting com{};
    com.TYPE = 1;
    com.TCP_IP = 0x7F000001;
    com.TCP_PORT = listener->port();
    if (ormcsOpenControlMiconEX(&com) != 1) {
        stop = true;
        drain.join();
        state.SkipWithError("cannot connect");
        return;
    }
    ActuatorSetting layout = Layout();
    ormcsSetActuatorSetting(&layout);
    Settings s;
    ormcsSetStateControlMicon(&s.body, &s.chair, &s.base, &s.shift);
    const BoardInfo board{1, {'1', '0', '5'}, 0};
    VehicleStatus status{};
    status.gear = 3;
    long i = 0;
    for (; i < 60; ++i) {
        const MotionBlock m = Sample(i);
        ormcsSendControlMicon(&m, &status, &board, 0, nullptr);
    }
    const auto settle = [&received] {
        for (long last = -1, w = 0; w < 1000 && received.load() != last; ++w) {
            last = received.load();
            platform::SleepMs(20);
        }
    };
    settle();
    const long bytesBefore = received.load();
    const long before = gAllocations.load();
    for (auto _ : state) {
        const MotionBlock m = Sample(++i);
        double slip = 0;
        benchmark::DoNotOptimize(ormcsSendControlMicon(&m, &status, &board, 0, &slip));
    }
    const long allocations = gAllocations.load() - before;
    settle();  // let the sink take what is still in flight before counting
    ormcsCloseControlMiconEX();
    stop = true;
    drain.join();
    const long bytes = received.load() - bytesBefore;
    Report(state, allocations,
           static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StepOverTcp);

void BM_StepWritesOverTcp(benchmark::State& state) {
    auto listener = platform::TcpListener::Listen(0x7F000001, 0);
    if (!listener) {
        state.SkipWithError("no loopback listener");
        return;
    }
    engine::BoardLink link;
    ComSetting com{};
    com.TYPE = 1;
    com.TCP_IP = 0x7F000001;
    com.TCP_PORT = listener->port();
    if (link.Open(&com) != 1) {
        state.SkipWithError("cannot connect");
        return;
    }
    auto peer = listener->Accept(5000);
    std::atomic<bool> stop{false};
    std::thread drain([&] {
        char buf[4096];
        while (peer && !stop.load()) {
            if (peer->ReceiveNow(buf, sizeof buf) <= 0) {
                platform::SleepMs(1);
            }
        }
    });
    engine::MotionCueing cueing;
    ActuatorSetting layout = Layout();
    cueing.SetActuatorSetting(&layout);
    Settings s;
    cueing.SetState(&s.body, &s.chair, &s.base, &s.shift);
    const BoardInfo board{1, {'1', '0', '5'}, 0};
    VehicleStatus status{};
    status.gear = 3;
    long i = 0;
    for (; i < 60; ++i) {
        const MotionBlock m = Sample(i);
        cueing.Step(&m, &status, &board, 0, nullptr, link);
    }
    const auto before = link.writeStats();
    const long allocBefore = gAllocations.load();
    for (auto _ : state) {
        const MotionBlock m = Sample(++i);
        const engine::FrameBatchScope oneWrite(link, true);
        benchmark::DoNotOptimize(cueing.Step(&m, &status, &board, 0, nullptr, link));
    }
    const long allocations = gAllocations.load() - allocBefore;
    const auto after = link.writeStats();
    const double steps = static_cast<double>(state.iterations());
    // Link writes (system calls) per step that went out; skipped steps wrote nothing.
    const double skipped = static_cast<double>(after.skippedBatches - before.skippedBatches);
    state.counters["writes_per_sent_step"] =
        static_cast<double>(after.writes - before.writes) / std::max(1.0, steps - skipped);
    state.counters["skipped_per_step"] = skipped / steps;
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    link.Close();
    stop = true;
    drain.join();
}
BENCHMARK(BM_StepWritesOverTcp);

// Reads at most @p budget of the @p owed bytes the line has for the board (bounded waits for
// the pseudo-terminal to pass them on) and decodes whole frames: each completed step (axis 8)
// updates @p worstLag with how many ticks after its own it arrived. Returns the bytes read.
std::size_t Take(platform::PseudoTerminal& pty, std::uint64_t owed, std::size_t budget,
                 std::string& pending, int tick, double& worstLag) {
    std::size_t got = 0;
    while (got < budget && got < owed) {
        char buf[256];
        const std::size_t want =
            std::min<std::size_t>({sizeof buf, budget - got, static_cast<std::size_t>(owed - got)});
        int n = pty.Read(buf, want);
        if (n == 0 && pty.WaitReadable(1000)) {
            n = pty.Read(buf, want);
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
        pending.append(buf, static_cast<std::size_t>(n));
        while (pending.size() >= engine::kLegacyFrameSize) {
            const long axis = std::strtol(pending.substr(2, 1).c_str(), nullptr, 16);
            const long carried = std::strtol(pending.substr(15, 4).c_str(), nullptr, 16);
            pending.erase(0, engine::kLegacyFrameSize);
            if (axis == 8) {
                worstLag = std::max(worstLag, static_cast<double>(tick - carried));
            }
        }
    }
    return got;
}

void BM_SlowSerialLine(benchmark::State& state) {
    auto pty = platform::PseudoTerminal::Create();
    if (!pty) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ::setenv("ORMCS_SERIAL_PORTS", pty->devicePath().c_str(), 1);
    platform::ManualClock clock(1000);
    platform::SetClockForTesting(&clock);
    engine::BoardLink link;
    ComSetting com{};
    com.BOUDRATE = 19200;
    com.PORT = 1;
    double worstLag = 0;
    double skipped = 0;
    if (link.Open(&com) != 1) {
        state.SkipWithError("cannot open the pseudo-terminal");
    }
    const ActuatorMove move{125, 1500, 1500};
    const BoardInfo board{1, {'1', '0', '5'}, 0};
    constexpr double kBytesPerTick = 19.2;  // 19 200 baud for 10 ms
    for (auto _ : state) {
        // 300 ticks of 10 ms; each tick's eight frames carry the tick number. The board takes
        // what the line delivers in each tick and decodes whole frames.
        const std::uint64_t startBytes = link.writeStats().bytes;
        const std::uint64_t startSkips = link.writeStats().skippedBatches;
        std::uint64_t read = 0;
        double budget = 0;
        std::string pending;
        for (int tick = 1; tick <= 300; ++tick) {
            {
                const engine::FrameBatchScope oneWrite(link, true);
                for (int axis = 1; axis <= 8; ++axis) {
                    ActuatorSlot slot{};
                    slot.INF_AXISNO = axis;
                    slot.INF_STROKE = 0xFFFF;
                    ActuatorTarget target{};
                    target.position = tick;
                    link.SendActuatorCommand(&slot, &move, &target, &board, 0);
                }
            }
            const std::uint64_t written = link.writeStats().bytes - startBytes;
            budget = std::min(budget + kBytesPerTick, 2 * kBytesPerTick);
            const std::size_t got = Take(*pty, written - read, static_cast<std::size_t>(budget),
                                         pending, tick, worstLag);
            read += got;
            budget -= static_cast<double>(got);
            clock.Advance(10);
        }
        // What the line still carries goes to the board before the next round.
        const std::uint64_t written = link.writeStats().bytes - startBytes;
        Take(*pty, written - read, SIZE_MAX, pending, 300, worstLag);
        clock.Advance(1000);
        skipped = static_cast<double>(link.writeStats().skippedBatches - startSkips) / 300.0;
    }
    state.counters["max_lag_ticks"] = worstLag;
    state.counters["skipped_fraction"] = skipped;
    state.counters["wire_ms_per_tick"] = core::WireMs(8 * 26, 19200);
    link.Close();
    platform::SetClockForTesting(nullptr);
    ::unsetenv("ORMCS_SERIAL_PORTS");
}
BENCHMARK(BM_SlowSerialLine)->Iterations(3);

// One tick's frames per actuator type with every slot of the type in use, current frames.
void BM_TickWireTime(benchmark::State& state) {
    ActuatorSetting layout{};
    layout.OM = static_cast<int>(state.range(0));
    for (ActuatorSlot& slot : layout.slot) {
        slot.INF_AXISNO = 1;
    }
    int bytes = 0;
    for (auto _ : state) {
        bytes = core::FramesPerTick(layout) * core::FrameBytes('6');
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_tick"] = bytes;
    state.counters["wire_ms_250k"] = core::WireMs(bytes, 250000);
    state.counters["wire_ms_1M"] = core::WireMs(bytes, 1000000);
}
BENCHMARK(BM_TickWireTime)->DenseRange(1, 5);

}  // namespace

BENCHMARK_MAIN();
