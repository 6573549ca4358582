// The cross-built Windows plug-ins as a game's loader sees them, read with objdump -p: the
// architecture, exactly the exports of the games' plug-in interface, undecorated, and no DLL
// of the mingw runtime among the imports (it is linked in statically).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The text after "file format ", the names in the export name table and the "DLL Name" entries of
// the imports, as objdump -p prints them.
struct PeFacts {
    std::string format;
    std::vector<std::string> exports;
    std::vector<std::string> imports;
};

// fgets keeps the newline, so both ends are stripped; a line of only whitespace gives an empty
// string.
std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    const auto last = s.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

PeFacts ReadPe(const fs::path& file) {
    PeFacts facts;
    // stderr joins the pipe, so an objdump error leaves no format line and the format check fails;
    // a failed popen gives empty facts with the same result.
    const std::string command = "objdump -p '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return facts;
    bool inNameTable = false;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        const std::string line = Trim(buffer);
        if (const auto at = line.find("file format "); at != std::string::npos) {
            // 12 is the length of "file format ".
            facts.format = line.substr(at + 12);
        } else if (line.rfind("DLL Name: ", 0) == 0) {
            facts.imports.push_back(line.substr(10));
        } else if (line == "[Ordinal/Name Pointer] Table") {
            inNameTable = true;
        } else if (inNameTable && line.empty()) {
            inNameTable = false;
        } else if (inNameTable) {
            // "[   0] GetModID"
            const auto close = line.find(']');
            if (close != std::string::npos)
                facts.exports.push_back(Trim(line.substr(close + 1)));
        }
    }
    pclose(pipe);
    // Sorted, so the comparison ignores the order objdump prints.
    std::sort(facts.exports.begin(), facts.exports.end());
    return facts;
}

const std::vector<std::string> kKrpExports = {
    "GetInterfaceVersion", "GetModDataVersion", "GetModID", "RunTelemetry", "Shutdown", "Startup"};

std::vector<std::string> MxbExports() {
    // MX Bikes exports the six Kart Racing Pro names and 22 more; sorted like ReadPe's list.
    std::vector<std::string> all = kKrpExports;
    for (const char* name : {"EventInit",
                             "EventDeinit",
                             "RunInit",
                             "RunDeinit",
                             "RunStart",
                             "RunStop",
                             "RunLap",
                             "RunSplit",
                             "TrackCenterline",
                             "RaceEvent",
                             "RaceSession",
                             "RaceSessionState",
                             "RaceAddEntry",
                             "RaceRemoveEntry",
                             "RaceLap",
                             "RaceSplit",
                             "RaceClassification",
                             "RaceTrackPosition",
                             "RaceCommunication",
                             "RaceVehicleData",
                             "DrawInit",
                             "Draw"})
        all.push_back(name);
    std::sort(all.begin(), all.end());
    return all;
}

TEST(WindowsPlugins, ExportsArchitectureAndStaticRuntime) {
    // When RIG_WINDOWS_PIECES is false the test is skipped, not failed.
    if (!RIG_WINDOWS_PIECES)
        GTEST_SKIP() << "the mingw-w64 cross compilers are not installed, so the Windows plug-ins "
                        "were not built (scripts/setup.sh installs them)";
    struct Case {
        const char* file;
        const char* format;
        std::vector<std::string> exports;
    };
    const fs::path plugins = fs::path(RIG_BIN_DIR) / "Plugins";
    // MX Bikes is checked as both a 32-bit and a 64-bit plug-in; Kart Racing Pro only as 64-bit.
    const Case cases[] = {
        {"plugin_krp_x64.dll", "pei-x86-64", kKrpExports},
        {"plugin_mxb.dlo", "pei-i386", MxbExports()},
        {"x64/plugin_mxb.dlo", "pei-x86-64", MxbExports()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(fs::exists(plugins / c.file));
        const PeFacts pe = ReadPe(plugins / c.file);
        EXPECT_EQ(pe.format, c.format);
        // Undecorated: no leading underscore, no "@bytes" of a stdcall name.
        EXPECT_EQ(pe.exports, c.exports);
        // Without at least one import the loop below would pass with nothing checked.
        ASSERT_FALSE(pe.imports.empty());
        for (const std::string& dll : pe.imports) {
            // No import may start with "lib" or contain "pthread".
            EXPECT_NE(dll.rfind("lib", 0), 0u) << dll << " is a mingw runtime DLL";
            EXPECT_EQ(dll.find("pthread"), std::string::npos) << dll;
        }
    }
}

}  // namespace
