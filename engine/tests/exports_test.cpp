// The built library exports exactly the names of engine/exports.txt and nothing else, and each
// resolves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

std::set<std::string> ListedExports() {
    std::set<std::string> names;
    std::ifstream in(std::string(RIG_SOURCE_DIR) + "/engine/exports.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') {
            names.insert(line);
        }
    }
    return names;
}

const std::string kLibrary = std::string(RIG_BIN_DIR) + "/libormcs.so";

TEST(Exports, DynamicSymbolTableMatchesTheList) {
    const std::set<std::string> listed = ListedExports();
    // The library's interface is 48 functions plus ormcsGetOpenErrorControlMiconEX, which
    // carries the OS error of a failed link open to the control program without changing the
    // result codes of the others, and ormcsGetSentTargetsControlMiconEX, the last target the
    // link took per axis 1..8 for the live actuator view; a name dropped from (or added to) the
    // list together with its definition must not go unnoticed.
    ASSERT_EQ(listed.size(), 50u);
    const std::string cmd = "nm -D --defined-only '" + kLibrary + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> exported;
    char line[1024];
    while (fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        const auto space = s.find_last_of(' ');
        std::string name = s.substr(space + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
            name.pop_back();
        }
        // Every defined dynamic symbol counts, not only the ormcs ones: the library must not
        // leak anything else. Only the linker's own section markers are left out.
        static const std::set<std::string> kLinkerSymbols = {"_init", "_fini", "_edata", "_end",
                                                             "__bss_start"};
        if (!name.empty() && kLinkerSymbols.count(name) == 0) {
            exported.insert(name);
        }
    }
    ASSERT_EQ(pclose(p), 0);
    EXPECT_EQ(exported, listed);
}

TEST(Exports, EveryListedNameResolves) {
    void* lib = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const auto& name : ListedExports()) {
        EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
    }
    dlclose(lib);
}

}  // namespace
