/*
 * Tests the addon registry: loading addons from a folder, splitting support lists into tokens,
 * finding a game by a running process or by a shared-memory block, and looking up stored settings
 * and user motions. Each test sets the support lists through the RIG_FAKE_SUPPORT_A/B/C variables,
 * builds a temporary folder of symbolic links to the fake addons, and only then calls LoadAddons.
 * Games are imitated by forked children that exec sleep under a chosen argv[0], or by blocks
 * created under GameSourceName names. A MemorySettingsStore supplies stored sections and user
 * motions and is attached to the registry before any load.
 */
#include "core/addon_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "memory_settings_store.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/text.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// Folder of the built fake addons, defined outside this file as FAKE_ADDON_DIR; every AddonFolder
// links into it.
const fs::path kFakeAddons = FAKE_ADDON_DIR;

// An addon folder made of symbolic links to the built test addons.
class AddonFolder {
  public:
    explicit AddonFolder(std::initializer_list<const char*> libs) {
        // The process id and a counter keep the name distinct across parallel test processes and
        // across several folders in one test, as the loop in
        // SharedMemorySearchKeepsKindThenNumberOrder needs.
        dir_ = fs::temp_directory_path() /
               ("rig_addons_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        fs::create_directories(dir_);
        // Links keep each library's listed file name while the built file stays where it is.
        for (const char* lib : libs)
            fs::create_symlink(kFakeAddons / lib, dir_ / lib);
    }
    // remove_all deletes the links themselves and does not follow them, so the built addons
    // survive.
    ~AddonFolder() { fs::remove_all(dir_); }
    const fs::path& path() const { return dir_; }

  private:
    // Shared by every AddonFolder in the process, so each new folder gets the next number.
    static inline int counter_ = 0;
    fs::path dir_;
};

// A child process whose argv[0] is a Windows-style path, as a game under Wine shows.
class FakeGameProcess {
  public:
    explicit FakeGameProcess(const std::string& argv0) {
        pid_ = ::fork();
        // In the child, exec replaces the image with sleep for 30 s under the given name;
        // _exit(127) ends a child whose exec failed without running the parent's test code or its
        // destructors.
        if (pid_ == 0) {
            ::execl("/bin/sleep", argv0.c_str(), "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until /proc shows the new name (the exec has happened).
        const std::string base = platform::ExecutableBaseName(argv0);
        // Polls up to 200 times, 5 ms apart, about one second; if the name never shows, the
        // constructor returns anyway and the test's own assertions fail instead.
        for (int i = 0; i < 200; ++i) {
            for (const auto& p : platform::ListProcesses()) {
                if (p.pid == pid_ && p.name == base)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // SIGKILL, then waitpid reaps the child so it leaves no entry behind for a later process
    // search.
    ~FakeGameProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    int pid() const { return pid_; }

  private:
    int pid_ = -1;
};

// Traced cases: empty tokens between semicolons are skipped; a title stops at an apostrophe
// ("Driver's Cup" gives "Driver") and at a second slash; a token with no slash, no name or no
// title fails the whole list but keeps the tokens before it; an apostrophe in the executable name
// fails the token.
TEST(SupportListTest, SplitsTokensByTheHostRules) {
    struct Case {
        const char16_t* list;
        bool ok;
        std::vector<std::pair<std::u16string, std::u16string>> tokens;
    };
    const Case cases[] = {
        {u"acs.exe/Assetto Corsa;AC2.EXE/Other",
         true,
         {{u"acs.exe", u"Assetto Corsa"}, {u"AC2.EXE", u"Other"}}},
        {u"a.exe/A;", true, {{u"a.exe", u"A"}}},
        {u";;a.exe/A;;b.exe/B", true, {{u"a.exe", u"A"}, {u"b.exe", u"B"}}},
        {u"a.exe/Driver's Cup", true, {{u"a.exe", u"Driver"}}},
        {u"a.exe/A/extra", true, {{u"a.exe", u"A"}}},
        {u"game.exe", false, {}},
        {u"a.exe/A;game.exe;b.exe/B", false, {{u"a.exe", u"A"}}},
        {u"", false, {}},
        {u";;;", false, {}},
        {u"/title", false, {}},
        {u"a.exe/", false, {}},
        {u"it's.exe/T", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<SupportToken> out;
        EXPECT_EQ(ParseSupportList(c.list, out), c.ok) << platform::Utf16ToUtf8(c.list);
        ASSERT_EQ(out.size(), c.tokens.size()) << platform::Utf16ToUtf8(c.list);
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].exe, c.tokens[i].first);
            EXPECT_EQ(out[i].title, c.tokens[i].second);
        }
    }
    // Only 518 characters of a list count, and a title keeps 259.
    std::u16string longTitle = u"x.exe/" + std::u16string(300, u'T');
    std::vector<SupportToken> out;
    ASSERT_TRUE(ParseSupportList(longTitle, out));
    EXPECT_EQ(out[0].title.size(), 259u);
    std::u16string beyond = std::u16string(510, u';') + u"a.exe/AB" + u";b.exe/B";
    ASSERT_TRUE(ParseSupportList(beyond, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].title, u"AB");
}

class RegistryTest : public ::testing::Test {
  protected:
    // The store must be attached before LoadAddons so stored sections can override addon defaults.
    void SetUp() override {
        pidTag_ = std::to_string(::getpid());
        registry_.SetStore(&store_);
    }
    // Clears the support lists so no later test inherits them.
    void TearDown() override {
        ::unsetenv("RIG_FAKE_SUPPORT_A");
        ::unsetenv("RIG_FAKE_SUPPORT_B");
        ::unsetenv("RIG_FAKE_SUPPORT_C");
    }
    std::string pidTag_;
    MemorySettingsStore store_;
    AddonRegistry registry_;
};

// Three libraries are offered but only one loads, so LoadAddons returns 1 and v6.exe is never
// found.
TEST_F(RegistryTest, LoadsGoodAddonsAndIgnoresWrongVersionOrMissingExport) {
    ::setenv("RIG_FAKE_SUPPORT_A", "acs.exe/Assetto Corsa;AC2.EXE/Other", 1);
    ::setenv("RIG_FAKE_SUPPORT_B", "v6.exe/Six", 1);
    AddonFolder folder({"fake_addon_a.so", "fake_addon_v6.so", "fake_addon_noaxis.so"});
    // A stored section overrides the addon's defaults for that game only.
    tagSETTING_DATA stored{};
    stored.game.GAME_SAMPLING = 20;
    // Stored under the lower-case key, yet it applies to the AC2.EXE entry, since lookups go by
    // the lower-case key.
    store_.games[u"ac2.exe"] = stored;

    EXPECT_EQ(registry_.LoadAddons(folder.path()), 1);
    AddonEntry e;
    ASSERT_TRUE(registry_.FindAddon(u"acs.exe", e));
    EXPECT_EQ(std::u16string(platform::FixedView(e.title)), u"Assetto Corsa");
    ASSERT_TRUE(registry_.FindAddon(u"ac2.exe", e));
    EXPECT_EQ(std::u16string(platform::FixedView(e.title)), u"Other");
    EXPECT_FALSE(registry_.FindAddon(u"v6.exe", e));
    tagSETTING_DATA s{};
    ASSERT_TRUE(registry_.FindSetting(u"acs.exe", s));
    EXPECT_EQ(s.body.BODY_AMSD_SPEED, 100) << "addon defaults";
    EXPECT_EQ(s.game.GAME_SAMPLING, 10);
    ASSERT_TRUE(registry_.FindSetting(u"ac2.exe", s));
    EXPECT_EQ(s.game.GAME_SAMPLING, 20) << "stored section";
    EXPECT_EQ(registry_.Games().size(), 2u);

    registry_.UnloadAddons();
    EXPECT_FALSE(registry_.FindAddon(u"acs.exe", e));
    EXPECT_FALSE(registry_.FindSetting(u"acs.exe", s));
    // The copy taken before the unload still holds the library, so it can still be called.
    EXPECT_EQ(e.GetAPIVersion(), 7);
}

// LoadAddons returns 0 although entries were registered: a.exe and good.exe, which came before the
// bad token, stay, while after.exe and all of addon C are dropped.
TEST_F(RegistryTest, BadSupportListStopsEveryLaterEntry) {
    ::setenv("RIG_FAKE_SUPPORT_A", "a.exe/A", 1);
    ::setenv("RIG_FAKE_SUPPORT_B", "good.exe/G;game.exe;after.exe/X", 1);
    ::setenv("RIG_FAKE_SUPPORT_C", "c.exe/C", 1);
    AddonFolder folder({"fake_addon_a.so", "fake_addon_b.so", "fake_addon_c.so"});
    EXPECT_EQ(registry_.LoadAddons(folder.path()), 0);
    AddonEntry e;
    EXPECT_TRUE(registry_.FindAddon(u"a.exe", e));
    EXPECT_TRUE(registry_.FindAddon(u"good.exe", e));
    EXPECT_FALSE(registry_.FindAddon(u"after.exe", e));
    EXPECT_FALSE(registry_.FindAddon(u"c.exe", e));
}

// A folder with no libraries, a folder that does not exist and an addon whose list is empty all
// give 0.
TEST_F(RegistryTest, EmptyOrMissingFolderFails) {
    AddonFolder empty({});
    EXPECT_EQ(registry_.LoadAddons(empty.path()), 0);
    EXPECT_EQ(registry_.LoadAddons(empty.path() / "nothing"), 0);
    ::setenv("RIG_FAKE_SUPPORT_A", "", 1);
    AddonFolder emptyList({"fake_addon_a.so"});
    EXPECT_EQ(registry_.LoadAddons(emptyList.path()), 0) << "an empty support list fails";
}

TEST_F(RegistryTest, FindsGameByProcessInListingOrder) {
    // The process id keeps the names from clashing with real processes; one name in capitals and
    // one in lower case shows that matching goes by the lower-case key.
    const std::string first = "RigTestOne" + pidTag_ + ".EXE";
    const std::string second = "rigtesttwo" + pidTag_ + ".exe";
    ::setenv("RIG_FAKE_SUPPORT_A", (first + "/One;" + second + "/Two").c_str(), 1);
    AddonFolder folder({"fake_addon_a.so"});
    ASSERT_EQ(registry_.LoadAddons(folder.path()), 1);

    GameMatch m;
    EXPECT_FALSE(registry_.FindGameByProcess(m));
    EXPECT_FALSE(AddonRegistry::IsProcessRunning(platform::LowerKey(platform::Utf8ToUtf16(first))));
    // One child is named with a Windows-style path and one with a Unix path; both must be found by
    // their base name.
    FakeGameProcess a("C:\\Games\\" + first);
    FakeGameProcess b("/opt/games/" + second);
    ASSERT_TRUE(registry_.FindGameByProcess(m));
    // Whichever of the two comes first in the process listing wins.
    int expectedPid = 0;
    for (const auto& p : platform::ListProcesses()) {
        if (p.pid == a.pid() || p.pid == b.pid()) {
            expectedPid = p.pid;
            break;
        }
    }
    EXPECT_EQ(m.pid, expectedPid);
    EXPECT_EQ(m.kind, kMatchProcess);
    EXPECT_EQ(m.key, platform::LowerKey(platform::Utf8ToUtf16(m.pid == a.pid() ? first : second)));
    EXPECT_TRUE(AddonRegistry::IsProcessRunning(platform::LowerKey(platform::Utf8ToUtf16(first))));
}

TEST_F(RegistryTest, FindsGameBySharedMemoryName) {
    // Taken modulo 100 so the number fits the two digits of the %02d format below.
    const int n = ::getpid() % 100;
    const std::string name = GameSourceName(kMatchPublicAxis, n);
    char expectedKey[64];
    std::snprintf(expectedKey, sizeof expectedKey, "local\\ormcsex_public_axis%02d", n);
    ::setenv("RIG_FAKE_SUPPORT_A", (std::string(expectedKey) + "/Axis source").c_str(), 1);
    AddonFolder folder({"fake_addon_a.so"});
    ASSERT_EQ(registry_.LoadAddons(folder.path()), 1);
    GameMatch m;
    EXPECT_FALSE(registry_.FindGameBySharedMemory(m));
    auto shm = platform::SharedMemory::Create(name, 256);
    ASSERT_TRUE(shm);
    // A block needs no process, so the match carries pid 0 and the key in the lower-case form the
    // support list used.
    ASSERT_TRUE(registry_.FindGameBySharedMemory(m));
    EXPECT_EQ(m.kind, kMatchPublicAxis);
    EXPECT_EQ(m.pid, 0);
    EXPECT_EQ(platform::Utf16ToUtf8(m.key), expectedKey);
}

// Two listed names whose blocks both exist: the earlier kind wins, and within a kind the higher
// number. Blocks that exist but are not listed never match.
TEST_F(RegistryTest, SharedMemorySearchKeepsKindThenNumberOrder) {
    // lo lies in 0 to 49 and hi is always 50 higher, so the two numbers differ and stay within two
    // digits.
    const int lo = ::getpid() % 50;
    const int hi = lo + 50;
    auto key = [](int kind, int n) {
        return platform::LowerKey(platform::Utf8ToUtf16(GameSourceName(kind, n)));
    };
    struct Case {
        std::pair<int, int> listedA;  // kind, n
        std::pair<int, int> listedB;
        std::pair<int, int> unlisted;  // exists, and would come first, but no addon lists it
        std::pair<int, int> winner;
    };
    // First case: a private-axis block beats a public-axis block despite its lower number. Second:
    // two blocks of one kind, so the higher number wins.
    const Case cases[] = {
        {{kMatchPublicAxis, hi},
         {kMatchPrivateAxis, lo},
         {kMatchPrivatePhysics, hi},
         {kMatchPrivateAxis, lo}},
        {{kMatchPublicPhysics, lo},
         {kMatchPublicPhysics, hi},
         {kMatchPrivateAxis, hi},
         {kMatchPublicPhysics, hi}},
    };
    for (const Case& c : cases) {
        const std::string list =
            platform::Utf16ToUtf8(key(c.listedA.first, c.listedA.second)) + "/First;" +
            platform::Utf16ToUtf8(key(c.listedB.first, c.listedB.second)) + "/Second";
        ::setenv("RIG_FAKE_SUPPORT_A", list.c_str(), 1);
        // A new folder and fresh blocks each pass; the blocks are closed when the pass ends, so
        // the next case starts without them.
        AddonFolder folder({"fake_addon_a.so"});
        ASSERT_EQ(registry_.LoadAddons(folder.path()), 1);
        auto a =
            platform::SharedMemory::Create(GameSourceName(c.listedA.first, c.listedA.second), 64);
        auto b =
            platform::SharedMemory::Create(GameSourceName(c.listedB.first, c.listedB.second), 64);
        auto other =
            platform::SharedMemory::Create(GameSourceName(c.unlisted.first, c.unlisted.second), 64);
        ASSERT_TRUE(a && b && other);
        GameMatch m;
        ASSERT_TRUE(registry_.FindGameBySharedMemory(m));
        EXPECT_EQ(m.kind, c.winner.first);
        EXPECT_EQ(m.source, GameSourceName(c.winner.first, c.winner.second));
        EXPECT_EQ(m.key, key(c.winner.first, c.winner.second));
        EXPECT_EQ(m.pid, 0);
    }
}

TEST_F(RegistryTest, UserMotionLookupAndCurrentGame) {
    auto motion = [](const char16_t* key, const char16_t* vehicle, int speed) {
        tagUSER_MOTION_DATA m{};
        platform::CopyToFixed(m.vehicle.gameKey, key);
        platform::CopyToFixed(m.vehicle.vehicleName, vehicle);
        m.body.BODY_AMSD_SPEED = speed;
        return m;
    };
    // The first motion's key has capitals, so the lower-case search skips it and the second entry,
    // index 1 with speed 2, wins over the third.
    store_.motions = {motion(u"ACS.EXE", u"gt3", 1), motion(u"acs.exe", u"gt3", 2),
                      motion(u"acs.exe", u"gt3", 3)};
    ASSERT_TRUE(registry_.LoadUserMotions());
    int index = 99;
    tagUSER_MOTION_DATA found{};
    // An empty vehicle name is not found, while an unknown vehicle name returns true with index
    // -1, and a null output pointer is allowed.
    EXPECT_FALSE(registry_.FindUserMotion(u"acs.exe", u"", index, &found));
    ASSERT_TRUE(registry_.FindUserMotion(u"acs.exe", u"gt3", index, &found));
    EXPECT_EQ(index, 1) << "capitals in the key never match; first match wins";
    EXPECT_EQ(found.body.BODY_AMSD_SPEED, 2);
    ASSERT_TRUE(registry_.FindUserMotion(u"acs.exe", u"gt4", index, nullptr));
    EXPECT_EQ(index, -1);

    VehicleInfo v{};
    // No current game exists until SetCurrentGame stores one.
    EXPECT_FALSE(registry_.GetCurrentGame(v));
    platform::CopyToFixed(v.gameKey, u"acs.exe");
    registry_.SetCurrentGame(v);
    VehicleInfo back{};
    ASSERT_TRUE(registry_.GetCurrentGame(back));
    EXPECT_EQ(std::u16string(platform::FixedView(back.gameKey)), u"acs.exe");
}

}  // namespace
}  // namespace core
