// Loads an addon from the build output the way the host does: dlopen, all thirteen exports,
// API version 7.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <ormcs_addon/addon_functions.h>
#include <platform/dynamic_library.h>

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
