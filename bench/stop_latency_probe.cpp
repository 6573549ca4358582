// How long the emergency stop takes from the action to the first return-to-centre command the
// run loop hands the engine: the run thread as the program runs it (CProcessOperation, its
// pass-and-sleep loop) over an engine that answers like a connected board, stopped again and
// again from another thread the way the keyboard hook's thread does. Prints the median, the
// 99th percentile and the largest of the delays.
//
//   stop_latency_probe [--presses N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/addon_registry.h"
#include "core/emergency_stop.h"
#include "core/process_operation.h"
#include "memory_settings_store.h"
#include "platform/message_registry.h"
#include "scripted_engine.h"

int main(int argc, char** argv) {
    int presses = 200;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--presses") == 0)
            presses = std::atoi(argv[i + 1]);
    }
    core::ScriptedEngine engine;
    std::atomic<std::uint64_t> centredAtUs{0};
    engine.onDefPos = [&] {
        if (centredAtUs.load() == 0)
            centredAtUs.store(core::MonotonicMicroseconds());
    };
    core::MemorySettingsStore store;
    core::AddonRegistry registry;
    registry.SetStore(&store);
    ComSetting com{};
    com.TYPE = kComTypeTcp;
    com.TCP_IP = 0x7F000001;
    com.TCP_PORT = 60177;
    registry.SetComSetting(com);
    core::EmergencyStop stop;
    core::CProcessOperation operation(
        engine, registry, "Local\\rig_stop_probe_" + std::to_string(core::MonotonicMicroseconds()));
    operation.SetEmergencyStop(&stop);
    platform::MessageQueue queue;
    if (operation.Start(queue.handle()) != 1) {
        std::fprintf(stderr, "stop_latency_probe: the run loop did not start\n");
        return 1;
    }
    // Let the run connect (its first open waits 2 s) and settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    std::vector<double> delaysUs;
    for (int i = 0; i < presses; ++i) {
        centredAtUs.store(0);
        stop.Engage("probe");
        const std::uint64_t pressedAt = stop.engagedAtUs();
        for (int w = 0; w < 2000 && centredAtUs.load() == 0; ++w)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (centredAtUs.load() != 0)
            delaysUs.push_back(static_cast<double>(centredAtUs.load() - pressedAt));
        stop.Release("probe");
        queue.Drain();
        // A pause of varying length, so the press falls anywhere in the run loop's pass.
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + 137 * (i % 23)));
    }
    operation.Stop();
    if (delaysUs.empty()) {
        std::fprintf(stderr, "stop_latency_probe: no return to centre was seen\n");
        return 1;
    }
    std::sort(delaysUs.begin(), delaysUs.end());
    auto at = [&](double q) {
        return delaysUs[std::min(delaysUs.size() - 1,
                                 static_cast<std::size_t>(q * delaysUs.size()))];
    };
    std::printf(
        "emergency stop to first return command: %zu of %d presses, median %.0f us, "
        "99th percentile %.0f us, largest %.0f us (goal < 5000 us)\n",
        delaysUs.size(), presses, at(0.5), at(0.99), delaysUs.back());
    return 0;
}
