// Loads an addon from the build output the way the host does: dlopen, all thirteen exports,
// API version 7.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <ormcs_addon/addon_functions.h>
#include <platform/dynamic_library.h>

#include "sample_change_gate.h"

namespace addon_test {

/// Path of an addon in the build output.
inline std::string AddonPath(const std::string& name) {
    return std::string(RIG_BIN_DIR) + "/addon/" + name + ".so";
}

/// One loaded library and its checked exports.
struct LoadedAddon {
    std::unique_ptr<platform::DynamicLibrary> library;
    AddonFunctions fn;
};

/// Waits as long as the adapters' change gate credits at most between two samples: a test sample
/// that differs from the previous one as no car could within milliseconds (a decoding check's
/// round numbers) is then let through, as it would be after that time on a track.
inline void LetTheChangeGateCreditItsLongest() {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(addon::SampleChangeGate::kMaxCreditMs + 5));
}

/// Loads `path` and applies the host's check. Empty `library` when the check fails.
inline LoadedAddon LoadAddon(const std::string& path) {
    LoadedAddon a;
    std::string error;
    auto lib = platform::DynamicLibrary::Open(path, &error);
    if (!lib) {
        ADD_FAILURE() << "cannot load " << path << ": " << error;
        return a;
    }
    const platform::DynamicLibrary& l = *lib;
    if (ResolveAddonFunctions([&l](const char* name) { return l.Symbol(name); }, a.fn)) {
        a.library = std::move(lib);
    }
    return a;
}

}  // namespace addon_test
