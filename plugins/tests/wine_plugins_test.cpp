// The Windows plug-ins as a game uses them, under wine64: a small Windows host loads
// plugin_krp_x64 (renamed .dlo, as the plug-in installer installs it) or the 64-bit plugin_mxb,
// calls Startup and RunTelemetry with game records built here, and the native reader addon
// takes the samples out of /dev/shm.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ormcs_addon/addon_functions.h>
#include <ormmap/telemetry_block.h>
#include <platform/dynamic_library.h>
#include <platform/shared_memory.h>

#include "wine_session.h"

namespace {

namespace fs = std::filesystem;
using wine_test::WindowsPath;

/// One RunTelemetry call: a record of `size` bytes with 32-bit values at byte offsets.
struct Call {
    std::int32_t size;
    float time;
    std::vector<std::pair<std::size_t, std::uint32_t>> values;
};

std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

void WriteCalls(const fs::path& file, const std::vector<Call>& calls) {
    std::ofstream out(file, std::ios::binary);
    for (const Call& c : calls) {
        std::vector<char> record(static_cast<std::size_t>(c.size), 0);
        for (const auto& [offset, value] : c.values) {
            if (offset + 4 <= record.size())
                std::memcpy(record.data() + offset, &value, 4);
        }
        out.write(reinterpret_cast<const char*>(&c.size), 4);
        out.write(reinterpret_cast<const char*>(&c.time), 4);
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
}

struct Reader {
    std::unique_ptr<platform::DynamicLibrary> library;
    AddonFunctions fn{};
};

Reader LoadReader() {
    Reader r;
    std::string error;
    r.library = platform::DynamicLibrary::Open(std::string(RIG_BIN_DIR) + "/addon/addon_krp_mxb.so",
                                               &error);
    const platform::DynamicLibrary* l = r.library.get();
    if (!l || !ResolveAddonFunctions([l](const char* name) { return l->Symbol(name); }, r.fn)) {
        ADD_FAILURE() << "cannot load the reader addon: " << error;
        r.library.reset();
    }
    return r;
}

struct PluginCase {
    const char* what;
    const char* built;      // below bin/Plugins
    const char* installed;  // the name it gets in the game's plug-in folder
    const char* identity;
    std::vector<Call> calls;
    // What the last sample published must hold.
    int gear;
    double rpm;
    double wheelFL;
};

constexpr std::size_t kPitch = 100, kGear = 12, kRpm = 0, kSpeed = 20;

TEST(WinePlugins, GameHostPublishesForTheNativeReader) {
    SKIP_WITHOUT_WINE();
    const std::vector<PluginCase> cases = {
        {"Kart Racing Pro",
         "plugin_krp_x64.dll",
         "plugin_krp_x64.dlo",
         "krp/6/9",
         {
             {200, 1.5f, {{kPitch, Bits(10.0f)}, {kGear, 3}, {kRpm, 9000}, {140, Bits(5.0f)}}},
             // No session (time 0) and a record too short for the wheels: nothing published.
             {200, 0.0f, {{kPitch, Bits(10.0f)}, {kGear, 5}}},
             {155, 2.0f, {{kPitch, Bits(10.0f)}, {kGear, 6}}},
         },
         3,
         9000.0,
         18.0},
        {"MX Bikes, 64-bit",
         "x64/plugin_mxb.dlo",
         "plugin_mxb.dlo",
         "mxbikes/3/9",
         {
             // MX Bikes publishes whatever the time; its wheel speeds sit further on.
             {180,
              0.0f,
              {{kPitch, Bits(10.0f)}, {kGear, 2}, {kRpm, Bits(7000.0f)}, {152, Bits(2.5f)}}},
             {167, 1.0f, {{kPitch, Bits(10.0f)}, {kGear, 4}}},
         },
         2,
         7000.0,
         9.0},
    };
    Reader reader = LoadReader();
    ASSERT_TRUE(reader.library);

    for (const PluginCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path work = wine_test::WorkFolder() / fs::path(c.built).stem();
        fs::create_directories(work / "plugins");
        fs::copy_file(fs::path(RIG_BIN_DIR) / "Plugins" / c.built, work / "plugins" / c.installed);
        WriteCalls(work / "calls.bin", c.calls);
        wine_test::WineProgram host(fs::path(RIG_WINDOWS_TEST_DIR) / "plugin_host.exe",
                                    {wine_test::Narrow(WindowsPath(work / "plugins" / c.installed)),
                                     c.identity, wine_test::Narrow(WindowsPath(work / "calls.bin")),
                                     wine_test::Narrow(WindowsPath(work))});
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(
            wine_test::WaitFor([&] { return fs::exists(work / "published") || !host.running(); },
                               wine_test::kWineStart))
            << "the host neither published nor ended";
        ASSERT_TRUE(host.running()) << "the host ended early";

        // The block is a plain file in /dev/shm, made by the plug-in inside Wine.
        ASSERT_EQ(reader.fn.IsSupport(nullptr), 1);
        PhysicsData sample;
        ASSERT_EQ(reader.fn.GetDataPhysics(u"kart.exe", &sample), 1);
        EXPECT_NEAR(sample.motion.pitch, -0.17453, 5e-6);
        EXPECT_EQ(sample.status.gear, c.gear);
        EXPECT_EQ(sample.status.rpm, c.rpm);
        EXPECT_FLOAT_EQ(sample.motion.wheelRotFL, c.wheelFL);
        EXPECT_EQ(sample.status.lapCount, -1);

        std::ofstream(work / "stop").put('\n');
        const auto status = host.Finish(std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value()) << "the host did not end";
        EXPECT_EQ(*status, 0) << "host exit status (see plugin_host.cpp)";
        // Shutdown took the block away with it.
        EXPECT_FALSE(fs::exists(fs::path("/dev/shm") / ormmap::kBlockName));
        EXPECT_EQ(reader.fn.IsSupport(nullptr), 0);
        EXPECT_EQ(reader.fn.GetDataPhysics(u"kart.exe", &sample), 0);
    }
}

}  // namespace
