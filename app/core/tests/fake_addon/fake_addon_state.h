// Control block of the test addon: tests reach it with dlsym("FakeAddon_State") on the same
// library the registry loaded, and steer what the addon answers.
#pragma once

#include <atomic>

struct FakeAddonState {
    std::atomic<int> isSupportResult{1};
    std::atomic<int> initResult{1};
    std::atomic<int> dataResult{1};
    std::atomic<int> supportMotion{3};
    std::atomic<int> isSupportCalls{0};
    std::atomic<int> initCalls{0};
    std::atomic<int> finalizeCalls{0};
    std::atomic<int> dataCalls{0};
    std::atomic<int> axisCalls{0};
    std::atomic<int> lastPid{-1};
    std::atomic<double> runningTime{0.0};
    /// Lateral and longitudinal acceleration of every sample, g.
    std::atomic<double> gX{1.0};
    std::atomic<double> gZ{0.0};
    /// Steady-clock time (ns) at which the last GetDataPhysics returned a sample.
    std::atomic<long long> lastReturnNs{0};
    /// Vehicle name reported in samples (ASCII, copied into the sample's name).
    char vehicle[64] = {};
    /// What the optional GetDataFailure export answers after a poll without a sample.
    const char* dataFailure = "";
};

using FakeAddonStateFn = FakeAddonState* (*)();
