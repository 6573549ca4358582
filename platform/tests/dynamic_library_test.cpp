/*
 * Tests opening shared libraries by name or path, looking up their exports, finding the folder a
 * loaded address belongs to, and keeping a library mapped after its handle is released.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace platform {
namespace {

TEST(DynamicLibrary, LoadsLibraryAndFindsExports) {
    std::string error;
    auto lib = DynamicLibrary::Open("libm.so.6", &error);
    ASSERT_NE(lib, nullptr) << error;
    auto cosine = lib->Function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(lib->Symbol("no_such_export_here"), nullptr);

    // The directory of a loaded library holds that library.
    std::string dir = ModuleDirectory(reinterpret_cast<const void*>(cosine));
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::path(dir).is_absolute());
    // cos resolves inside libm, so the folder found for it must hold libm.so.6 itself.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "libm.so.6")) << dir;
}

TEST(DynamicLibrary, MissingLibraryGivesErrorText) {
    std::string error;
    EXPECT_EQ(DynamicLibrary::Open("/nonexistent/addon_none.so", &error), nullptr);
    EXPECT_NE(error.find("addon_none.so"), std::string::npos) << error;
}

TEST(DynamicLibrary, ModuleDirectoryOfMainProgramIsProgramDir) {
    static int anchor;
    EXPECT_EQ(ModuleDirectory(&anchor), ProgramDir().string());
    // ProgramDir is expected to be the tests folder that sits beside the RIG_BIN_DIR folder.
    EXPECT_EQ(ProgramDir(), std::filesystem::path(RIG_BIN_DIR).parent_path() / "tests");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A plug-in whose classes stay referenced after its loader is gone must not be unloaded.
TEST(DynamicLibrary, KeepLoadedLeavesTheLibraryInPlace) {
    // The unkept run must come first: once a kept run has pinned the library, the unkept run would
    // find it still loaded.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        auto lib = DynamicLibrary::Open(RIG_STATE_PROBE);
        ASSERT_NE(lib, nullptr);
        if (keep)
            lib->KeepLoaded();
        lib.reset();
        // RTLD_NOLOAD returns a handle only if the library is still mapped, without loading it;
        // that handle holds a reference, hence the dlclose.
        void* still = ::dlopen(RIG_STATE_PROBE, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still != nullptr, keep);
        if (still != nullptr)
            ::dlclose(still);
    }
}

}  // namespace
}  // namespace platform
