// The shared-memory and process-memory addons driven through their exports: real POSIX shared
// memory under the games' names, and for GTR2 a child process holding the game's data at the
// retail game's addresses.
//
// The games' block names are fixed, so each game's blocks are used by one test at a time: a test
// takes all the blocks it needs in a fixed order and waits while another test holds them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <platform/clock.h>
#include <platform/shared_memory.h>

#include "addon_library_fixture.h"
#include "gtr2_decoder.h"

namespace {

using addon_test::AddonPath;
using addon_test::LoadAddon;

/// Exclusive use of a set of named blocks for the length of a test.
class Blocks {
  public:
    Blocks(std::vector<std::pair<std::string, std::size_t>> wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            blocks_.clear();
            for (const auto& [name, size] : wanted) {
                auto b = platform::SharedMemory::Create(name, size);
                if (!b)
                    break;
                blocks_.push_back(std::move(b));
            }
            if (blocks_.size() == wanted.size())
                return;
            blocks_.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "blocks stayed busy";
    }
    bool ok() const { return !blocks_.empty(); }
    uint8_t* at(std::size_t i) { return static_cast<uint8_t*>(blocks_[i]->data()); }
    void Release() { blocks_.clear(); }

  private:
    std::vector<std::unique_ptr<platform::SharedMemory>> blocks_;
};

/// Resizes a block the way its writer (a game or bridge) may, behind the reader's back.
void Resize(const std::string& name, off_t size) {
    const int fd = ::shm_open(platform::ShmNameFor(name).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

template <typename T>
void Put(uint8_t* base, std::size_t offset, T v) {
    std::memcpy(base + offset, &v, sizeof v);
}

int Poll(const AddonFunctions& fn, const char16_t* exe, PhysicsData& out) {
    std::memset(&out, 0x5A, sizeof out);
    return fn.GetDataPhysics(exe, &out);
}

bool AllZero(const PhysicsData& d) {
    const PhysicsData zero{};
    return std::memcmp(&d, &zero, sizeof d) == 0;
}

TEST(SharedMemoryAddons, AssettoCorsa) {
    auto ac = LoadAddon(AddonPath("addon_ac"));
    ASSERT_TRUE(ac.library);
    {
        // Two of the three pages: not there yet.
        Blocks two({{"Local\\acpmf_static", 820}, {"Local\\acpmf_physics", 800}});
        ASSERT_TRUE(two.ok());
        EXPECT_EQ(ac.fn.IsSupport(nullptr), 0);
        PhysicsData out;
        EXPECT_EQ(Poll(ac.fn, u"acs.exe", out), 0);
    }
    Blocks pages({{"Local\\acpmf_static", 820},
                  {"Local\\acpmf_physics", 800},
                  {"Local\\acpmf_graphics", 1600}});
    ASSERT_TRUE(pages.ok());
    uint8_t* statics = pages.at(0);
    uint8_t* physics = pages.at(1);
    uint8_t* graphics = pages.at(2);
    EXPECT_EQ(ac.fn.IsSupport(nullptr), 1);
    EXPECT_EQ(ac.fn.InitializeDLL(nullptr, nullptr), 1);

    Put(physics, 32, 3.0f);
    Put(physics, 40, 4.0f);
    Put(physics, 208, 3.5f);  // heading outside [-pi, pi]: velocity passed unrotated
    const std::u16string model = u"bmw_m3_e30";
    std::memcpy(statics + 68, model.data(), model.size() * 2);
    PhysicsData out;
    // Never seen in the pit since the library was loaded: running time is the tick counter.
    const auto before = static_cast<uint32_t>(platform::NowMs());
    ASSERT_EQ(Poll(ac.fn, u"acs.exe", out), 1);
    const auto after = static_cast<uint32_t>(platform::NowMs());
    EXPECT_EQ(out.motion.localVelX, 3.0);
    EXPECT_EQ(out.motion.localVelZ, -4.0);
    EXPECT_EQ(out.motion.yaw, -3.5);
    EXPECT_EQ(std::u16string(out.status.name), model);
    EXPECT_EQ(out.status.gear, -1);  // game gear 0 (reverse)
    const double tick = out.status.runningTime * 1000.0;
    if (before <= after) {  // the 32-bit tick did not wrap in between
        EXPECT_GE(tick, before - 0.5);
        EXPECT_LE(tick, after + 0.5);
    }

    Put(graphics, 160, 1);  // in the pit
    ASSERT_EQ(Poll(ac.fn, u"acs.exe", out), 1);
    EXPECT_EQ(out.status.runningTime, 0.0);
    EXPECT_EQ(out.status.lapTimeS1, 1.0);
    Put(graphics, 160, 0);
    ASSERT_EQ(Poll(ac.fn, u"acs.exe", out), 1);
    EXPECT_GE(out.status.runningTime, 0.0);
    EXPECT_LT(out.status.runningTime, 3600.0);

    Put(physics, 24, std::nanf(""));  // a NaN steer angle: no sample
    EXPECT_EQ(Poll(ac.fn, u"acs.exe", out), 0);
    EXPECT_TRUE(AllZero(out));
}

TEST(SharedMemoryAddons, AssettoCorsaPageTooSmall) {
    auto ac = LoadAddon(AddonPath("addon_ac"));
    ASSERT_TRUE(ac.library);
    Blocks pages({{"Local\\acpmf_static", 820},
                  {"Local\\acpmf_physics", 100},
                  {"Local\\acpmf_graphics", 1600}});
    ASSERT_TRUE(pages.ok());
    PhysicsData out;
    EXPECT_EQ(ac.fn.IsSupport(nullptr), 1);
    EXPECT_EQ(Poll(ac.fn, u"acs.exe", out), 0);
}

TEST(SharedMemoryAddons, Race07) {
    auto race = LoadAddon(AddonPath("addon_race07"));
    ASSERT_TRUE(race.library);
    {
        Blocks small({{"$Race$", 100}});
        ASSERT_TRUE(small.ok());
        EXPECT_EQ(race.fn.IsSupport(nullptr), 1);
        PhysicsData out;
        EXPECT_EQ(Poll(race.fn, u"race_steam.exe", out), 0);
    }
    Blocks block({{"$Race$", 512}});
    ASSERT_TRUE(block.ok());
    Put(block.at(0), 56, 10.0f);
    Put(block.at(0), 88, 5);
    EXPECT_EQ(race.fn.InitializeDLL(nullptr, nullptr), 1);
    PhysicsData out;
    ASSERT_EQ(Poll(race.fn, u"race_steam.exe", out), 1);
    EXPECT_EQ(out.status.speed, 36.0);
    EXPECT_EQ(out.status.gear, 5);
    EXPECT_EQ(out.motion.wheelRotFL, 0.0);
    EXPECT_EQ(out.status.boost, -1.0);

    // The game cuts its block short, then grows it back and writes it again.
    for (off_t size : {100, 0}) {
        Resize("$Race$", size);
        EXPECT_EQ(Poll(race.fn, u"race_steam.exe", out), 0) << size;
        EXPECT_TRUE(AllZero(out));
    }
    Resize("$Race$", 512);
    Put(block.at(0), 56, 20.0f);
    ASSERT_EQ(Poll(race.fn, u"race_steam.exe", out), 1);
    EXPECT_EQ(out.status.speed, 72.0);
}

// A game's block outlives its publisher when that is killed (a Proton session ended with
// wineserver -k): the block stays with the last sample in it. The publisher here holds the block
// the way the bridge's files are held under Wine (a record lock, taken for it by the Wine
// server), and is then killed.
TEST(SharedMemoryAddons, BlockOfAKilledPublisherIsNoGame) {
    auto race = LoadAddon(AddonPath("addon_race07"));
    ASSERT_TRUE(race.library);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t publisher = ::fork();
    ASSERT_GE(publisher, 0);
    if (publisher == 0) {
        const std::string posix = platform::ShmNameFor("$Race$");
        int fd = -1;
        for (int i = 0; i < 400 && fd < 0; ++i) {  // another test may hold the name a while
            fd = ::shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                ::usleep(50000);
        }
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = off_t{1} << 40;
        lock.l_len = 1;
        const float speed = 10.0f;
        const int gear = 3;
        char ok = fd >= 0 && ::ftruncate(fd, 512) == 0 && ::fcntl(fd, F_SETLK, &lock) == 0 &&
                  ::pwrite(fd, &speed, 4, 56) == 4 && ::pwrite(fd, &gear, 4, 88) == 4;
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, 1);

    EXPECT_EQ(race.fn.IsSupport(nullptr), 1);
    ASSERT_EQ(race.fn.InitializeDLL(nullptr, nullptr), 1);
    PhysicsData out;
    ASSERT_EQ(Poll(race.fn, u"race_steam.exe", out), 1);
    EXPECT_EQ(out.status.gear, 3);

    ::kill(publisher, SIGKILL);
    int status = 0;
    ::waitpid(publisher, &status, 0);
    const int left = ::shm_open(platform::ShmNameFor("$Race$").c_str(), O_RDONLY, 0);
    ASSERT_GE(left, 0) << "the block is left behind";
    ::close(left);
    EXPECT_EQ(race.fn.IsSupport(nullptr), 0) << "a game that is gone counts as present";
    EXPECT_EQ(Poll(race.fn, u"race_steam.exe", out), 0) << "its frozen last sample is handed on";
    EXPECT_TRUE(AllZero(out));
    race.fn.FinalizeDLL();
    ::shm_unlink(platform::ShmNameFor("$Race$").c_str());
}

// ---- iRacing ----

struct IRacingBlock {
    static constexpr std::size_t kSize = 8192;
    uint8_t* p;
    void Header(int numVars, int numBuf, int bufLen) {
        Put(p, 0, 2);
        Put(p, 4, 1);
        Put(p, 24, numVars);
        Put(p, 28, 256);
        Put(p, 32, numBuf);
        Put(p, 36, bufLen);
        for (int i = 0; i < numBuf; ++i)
            Put(p, 48 + 16 * i + 4, 4096 + 1024 * i);
    }
    void Var(int index, const char* name, int offset) {
        uint8_t* v = p + 256 + 144 * index;
        Put(v, 0, 4);
        Put(v, 4, offset);
        Put(v, 8, 1);
        std::strncpy(reinterpret_cast<char*>(v + 16), name, 32);
    }
    void Ticks(int a, int b, int c) {
        Put(p, 48, a);
        Put(p, 64, b);
        Put(p, 80, c);
    }
    template <typename T>
    void Value(int buffer, int offset, T v) {
        Put(p, 4096 + 1024 * buffer + offset, v);
    }
};

TEST(SharedMemoryAddons, IRacing) {
    auto ir = LoadAddon(AddonPath("addon_iracing"));
    ASSERT_TRUE(ir.library);
    Blocks block({{"Local\\IRSDKMemMapFileName", IRacingBlock::kSize}});
    ASSERT_TRUE(block.ok());
    IRacingBlock b{block.at(0)};
    b.Header(4, 3, 64);
    b.Var(0, "Speed", 0);
    b.Var(1, "Gear", 4);
    b.Var(2, "VelocityX", 8);
    b.Var(3, "LapLastLapTime", 12);  // "WaterTemp" and others are missing
    b.Ticks(5, 4, 3);

    EXPECT_EQ(ir.fn.IsSupport(nullptr), 1);
    ASSERT_EQ(ir.fn.InitializeDLL(nullptr, nullptr), 1);
    PhysicsData out;
    EXPECT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 0);  // learns tick 5
    b.Ticks(5, 6, 3);
    ASSERT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 1);
    EXPECT_TRUE(AllZero(out));  // first row: variables looked up, sample all zero

    b.Value(2, 0, 50.0f);
    b.Value(2, 4, 3);
    b.Value(2, 8, 20.0f);
    b.Value(2, 12, 91.5f);
    b.Ticks(5, 6, 7);
    addon_test::LetTheChangeGateCreditItsLongest();  // from standing to 20 m/s
    ASSERT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 1);
    EXPECT_DOUBLE_EQ(out.status.speed, 180.0);
    EXPECT_DOUBLE_EQ(out.motion.wheelRotRR, 180.0);
    EXPECT_EQ(out.status.gear, 3);
    EXPECT_EQ(out.motion.localVelZ, -20.0);
    EXPECT_EQ(out.status.lapTime, 91.5);
    EXPECT_EQ(out.status.waterTemp, 0.0);  // missing variable stays 0
    EXPECT_EQ(out.status.lapTimeS1, -1.0);
    EXPECT_EQ(out.status.runningTime, -1.0);
    EXPECT_EQ(out.status.name[0], u'\0');

    // Ticks going backwards: no sample, then the next higher count is taken.
    b.Ticks(2, 1, 0);
    EXPECT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 0);
    b.Value(0, 4, 4);
    b.Ticks(3, 1, 0);
    addon_test::LetTheChangeGateCreditItsLongest();  // row 0 stands still
    ASSERT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 1);
    EXPECT_EQ(out.status.gear, 4);

    // A header that points outside the block, or a cleared connected bit: nothing.
    Put(b.p, 36, static_cast<int>(IRacingBlock::kSize));
    b.Ticks(9, 1, 0);
    EXPECT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 0);
    Put(b.p, 36, 64);
    Put(b.p, 4, 0);
    b.Ticks(10, 1, 0);
    EXPECT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 0);

    // Reconnected with a longer row: the first row is zeros again.
    Put(b.p, 4, 1);
    Put(b.p, 36, 128);
    EXPECT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 0);  // learns the tick again
    b.Ticks(11, 1, 0);
    addon_test::LetTheChangeGateCreditItsLongest();  // back to standing
    ASSERT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 1);
    EXPECT_TRUE(AllZero(out));
    EXPECT_EQ(ir.fn.FinalizeDLL(), 1);
    EXPECT_EQ(ir.fn.FinalizeDLL(), 1);
}

// The rows carry no car: the player's car comes from the session-info text, read again only
// when the game counts it as rewritten, so per-car motions can match iRacing's cars.
TEST(SharedMemoryAddons, IRacingNamesThePlayersCarFromTheSessionInfo) {
    auto ir = LoadAddon(AddonPath("addon_iracing"));
    ASSERT_TRUE(ir.library);
    Blocks block({{"Local\\IRSDKMemMapFileName", IRacingBlock::kSize}});
    ASSERT_TRUE(block.ok());
    IRacingBlock b{block.at(0)};
    b.Header(1, 3, 64);
    b.Var(0, "Speed", 0);
    constexpr int kInfoAt = 6400;
    auto info = [&](int update, const std::string& car, int length = -1) {
        const std::string text =
            "WeekendInfo:\n TrackName: demo\nDriverInfo:\n DriverCarIdx: 12\n"
            " Drivers:\n - CarIdx: 1\n   CarScreenName: Not Mine\n"
            " - CarIdx: 12\n   UserName: Player\n   CarScreenName: " +
            car + "\r\n   CarPath: demopath\n";
        std::memset(b.p + kInfoAt, 0, IRacingBlock::kSize - kInfoAt);
        std::memcpy(b.p + kInfoAt, text.data(), text.size());
        Put(b.p, 12, update);
        Put(b.p, 16, length < 0 ? static_cast<int>(text.size()) + 1 : length);
        Put(b.p, 20, kInfoAt);
    };
    info(1, "Demo GT3");
    b.Ticks(5, 4, 3);
    ASSERT_EQ(ir.fn.InitializeDLL(nullptr, nullptr), 1);
    PhysicsData out;
    EXPECT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 0);  // learns tick 5
    b.Ticks(5, 6, 3);
    ASSERT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 1);  // variables looked up
    int tick = 7;
    auto nextName = [&] {
        b.Ticks(5, 6, tick++);
        EXPECT_EQ(Poll(ir.fn, u"iracingsim64dx11.exe", out), 1);
        return std::u16string(out.status.name);
    };
    EXPECT_EQ(nextName(), u"Demo GT3");
    info(1, "Demo Kart");  // same count: not read again
    EXPECT_EQ(nextName(), u"Demo GT3");
    info(2, "Demo Kart");
    EXPECT_EQ(nextName(), u"Demo Kart");
    info(3, "Demo Truck", static_cast<int>(IRacingBlock::kSize));  // runs past the block
    EXPECT_EQ(nextName(), u"Demo Kart") << "a damaged header keeps the car last named";
    info(4, "Demo Truck");
    EXPECT_EQ(nextName(), u"Demo Truck");
    EXPECT_EQ(ir.fn.FinalizeDLL(), 1);
}

// The adapter keeps the block open for the whole session. The game (or a bridge) may shrink or
// truncate it meanwhile: every poll then gives no sample, and nothing faults.
TEST(SharedMemoryAddons, IRacingBlockShrunkWhileOpen) {
    const std::string name = "Local\\IRSDKMemMapFileName";
    auto ir = LoadAddon(AddonPath("addon_iracing"));
    ASSERT_TRUE(ir.library);
    Blocks block({{name, IRacingBlock::kSize}});
    ASSERT_TRUE(block.ok());
    IRacingBlock b{block.at(0)};
    auto lay = [&](int tick, int gear) {
        b.Header(2, 3, 64);
        b.Var(0, "Speed", 0);
        b.Var(1, "Gear", 4);
        b.Value(2, 0, 10.0f);
        b.Value(2, 4, gear);
        b.Ticks(0, 0, tick);  // the newest row is buffer 2, at 6144
    };
    lay(1, 2);
    ASSERT_EQ(ir.fn.InitializeDLL(nullptr, nullptr), 1);
    PhysicsData out;
    EXPECT_EQ(Poll(ir.fn, u"iracingsim64.exe", out), 0);  // learns tick 1
    lay(2, 2);
    ASSERT_EQ(Poll(ir.fn, u"iracingsim64.exe", out), 1);  // variables looked up
    lay(3, 2);
    ASSERT_EQ(Poll(ir.fn, u"iracingsim64.exe", out), 1);
    ASSERT_EQ(out.status.gear, 2);

    // A new row is announced, then the block is cut before the newest row, inside the variable
    // headers, below the header, and to nothing.
    int tick = 3;
    for (off_t size : {4100, 300, 40, 0}) {
        Resize(name, IRacingBlock::kSize);
        lay(++tick, 2);
        Resize(name, size);
        EXPECT_EQ(Poll(ir.fn, u"iracingsim64.exe", out), 0) << size;
        EXPECT_TRUE(AllZero(out)) << size;
    }

    // Grown back and written again: samples again, from the same open block.
    Resize(name, IRacingBlock::kSize);
    lay(++tick, 5);
    ASSERT_EQ(Poll(ir.fn, u"iracingsim64.exe", out), 1);
    EXPECT_EQ(out.status.gear, 5);
    EXPECT_DOUBLE_EQ(out.status.speed, 36.0);
    EXPECT_EQ(ir.fn.FinalizeDLL(), 1);
}

/// Writes `v` at `offset` of a named block through its descriptor, for places beyond what the
/// test mapped.
template <typename T>
void PutAt(const std::string& name, off_t offset, T v) {
    const int fd = ::shm_open(platform::ShmNameFor(name).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, &v, sizeof v, offset), static_cast<ssize_t>(sizeof v));
    ::close(fd);
}

/// This process's peak resident size in KiB since the last ResetPeakResident().
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A header may announce a legal but huge row inside a large sparse block. The adapter copies only
// the values it reads, so the sample still comes and memory stays flat.
TEST(SharedMemoryAddons, IRacingHugeRowInSparseBlock) {
    const std::string name = "Local\\IRSDKMemMapFileName";
    auto ir = LoadAddon(AddonPath("addon_iracing"));
    ASSERT_TRUE(ir.library);
    Blocks block({{name, IRacingBlock::kSize}});
    ASSERT_TRUE(block.ok());
    IRacingBlock b{block.at(0)};
    ASSERT_EQ(ir.fn.InitializeDLL(nullptr, nullptr), 1);
    PhysicsData out;
    int tick = 0;
    for (const off_t size : {off_t{256} << 20, off_t{1} << 30}) {
        SCOPED_TRACE(size);
        Resize(name, size);
        // Three rows from 4096, 5120 and 6144; the last one runs to the block's end.
        const int rowLength = static_cast<int>(size - 6144);
        b.Header(3, 3, rowLength);
        b.Var(0, "Speed", 0);
        b.Var(1, "Gear", 4);
        b.Var(2, "LapBestLapTime", rowLength - 4);
        b.Value(2, 0, 10.0f);
        b.Value(2, 4, 3);
        PutAt(name, 6144 + rowLength - 4, 88.5f);
        ResetPeakResident();
        const long before = PeakResidentKiB();
        ASSERT_GT(before, 0);
        // A new row length: the first row only looks the variables up (and a fresh reader
        // learns the tick first), then every row is a sample.
        int result = 0;
        for (int poll = 0; poll < 3; ++poll) {
            b.Ticks(0, 0, ++tick);
            result = Poll(ir.fn, u"iracingsim64.exe", out);
        }
        ASSERT_EQ(result, 1);
        EXPECT_DOUBLE_EQ(out.status.speed, 36.0);
        EXPECT_EQ(out.status.gear, 3);
        EXPECT_EQ(out.status.bestLapTime, 88.5);
        EXPECT_LT(PeakResidentKiB() - before, 16 * 1024) << "the row was copied";
    }
    Resize(name, IRacingBlock::kSize);
    EXPECT_EQ(ir.fn.FinalizeDLL(), 1);
}

// A game that quits and starts again publishes a new block under the old name. The host may
// initialise again without finalising; the adapter then reads the new block, not the one it held.
TEST(SharedMemoryAddons, IRacingReopensABlockPublishedAgain) {
    const std::string name = "Local\\IRSDKMemMapFileName";
    auto ir = LoadAddon(AddonPath("addon_iracing"));
    ASSERT_TRUE(ir.library);
    PhysicsData out;
    // Polls a fresh block until a sample comes: learns the tick, looks up, then samples.
    auto sampleGear = [&](IRacingBlock& b, int gear) {
        b.Header(2, 3, 64);
        b.Var(0, "Speed", 0);
        b.Var(1, "Gear", 4);
        b.Value(2, 4, gear);
        for (int tick = 1; tick <= 3; ++tick) {
            b.Ticks(0, 0, tick);
            if (Poll(ir.fn, u"iracingsim64.exe", out) == 1 && tick == 3)
                return out.status.gear;
        }
        return -100;
    };
    {
        Blocks first({{name, IRacingBlock::kSize}});
        ASSERT_TRUE(first.ok());
        IRacingBlock b{first.at(0)};
        ASSERT_EQ(ir.fn.InitializeDLL(nullptr, nullptr), 1);
        EXPECT_EQ(sampleGear(b, 2), 2);
        ASSERT_EQ(ir.fn.InitializeDLL(nullptr, nullptr), 1) << "same block: kept";
        b.Value(2, 4, 4);
        b.Ticks(0, 0, 4);
        ASSERT_EQ(Poll(ir.fn, u"iracingsim64.exe", out), 1) << "no new lookup needed";
        EXPECT_EQ(out.status.gear, 4);
    }  // the game quits: its block is removed
    Blocks second({{name, IRacingBlock::kSize}});
    ASSERT_TRUE(second.ok());
    IRacingBlock b{second.at(0)};
    ASSERT_EQ(ir.fn.InitializeDLL(nullptr, nullptr), 1);
    EXPECT_EQ(sampleGear(b, 6), 6);
    EXPECT_EQ(ir.fn.FinalizeDLL(), 1);
}

// ---- GTR2 ----

constexpr uintptr_t kRecordsStart = 0x924000;
constexpr std::size_t kRecordsBytes = 0xDD000;
constexpr uintptr_t kVersionPage = 0xFBF000;

/// A child process that lays out GTR2's memory (version text and vehicle records) at the retail
/// game's addresses and waits until the parent closes the pipe.
class FakeGtr2Process {
  public:
    FakeGtr2Process(int version, const char* playerName, int playerSlot) {
        int ready[2];
        int hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(hold[1]);
            const char status = Lay(version, playerName, playerSlot) ? 'y' : 'n';
            (void)!write(ready[1], &status, 1);
            char c;
            (void)!read(hold[0], &c, 1);  // returns when the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        hold_ = hold[1];
        char status = 'n';
        if (read(ready[0], &status, 1) != 1)
            status = 'n';
        close(ready[0]);
        ok_ = status == 'y';
    }
    ~FakeGtr2Process() { Stop(); }
    void Stop() {
        if (hold_ >= 0)
            close(hold_);
        hold_ = -1;
        if (pid_ > 0) {
            int status;
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    bool ok() const { return ok_; }
    int pid() const { return pid_; }

  private:
    static bool Lay(int version, const char* playerName, int playerSlot) {
        void* records =
            mmap(reinterpret_cast<void*>(kRecordsStart), kRecordsBytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        void* text = mmap(reinterpret_cast<void*>(kVersionPage), 0x1000, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (records != reinterpret_cast<void*>(kRecordsStart) ||
            text != reinterpret_cast<void*>(kVersionPage)) {
            return false;
        }
        char* v = reinterpret_cast<char*>(addon::gtr2::kVersionTextAddress);
        std::memcpy(v, version == 1 ? "v1.....0.....0.....0" : "v1.....1.....0.....0", 20);
        const auto* table = addon::gtr2::TableForVersion(version);
        for (int slot = 0; slot < 3; ++slot) {
            const uintptr_t shift = static_cast<uintptr_t>(slot) * table->stride;
            std::strcpy(reinterpret_cast<char*>(table->name + shift),
                        slot == playerSlot ? playerName : "AI Driver");
            for (std::size_t i = 0; i < addon::gtr2::kEntryCount; ++i) {
                if (table->entries[i] == 0 || i == 9)
                    continue;  // 9 shares entry 2's address
                const bool isInt = i == 11 || i == 16 || i == 17;
                // Roll and pitch (entries 6 and 7) are angles: keep them within a turn, or
                // the adapter refuses the sample as physically impossible.
                const bool isAngle = i == 6 || i == 7;
                const float f = isAngle ? 0.1f * static_cast<float>(i + slot)
                                        : 0.5f + static_cast<float>(i) + 100.0f * slot;
                const int32_t n = static_cast<int32_t>(i) + 100 * slot;
                if (isInt) {
                    std::memcpy(reinterpret_cast<void*>(table->entries[i] + shift), &n, 4);
                } else {
                    std::memcpy(reinterpret_cast<void*>(table->entries[i] + shift), &f, 4);
                }
            }
        }
        return true;
    }
    pid_t pid_ = -1;
    int hold_ = -1;
    bool ok_ = false;
};

TEST(SharedMemoryAddons, Gtr2BothSources) {
    auto gtr2 = LoadAddon(AddonPath("addon_gtr2"));
    ASSERT_TRUE(gtr2.library);
    tagSETTING_DATA setting{};
    PhysicsData out;

    // Taking the block name also keeps other tests' blocks away during the process part.
    Blocks block({{"$__ORMMAP_MAP__$", addon::gtr2::kBlockBytes}});
    ASSERT_TRUE(block.ok());
    PhysicsData embedded{};
    embedded.status.rpm = 7000.0;
    embedded.status.boost = 2.0;
    std::memcpy(block.at(0) + 8, &embedded, sizeof embedded);
    for (int version : {2, 4, 3}) {
        Put(block.at(0), 0, version);
        EXPECT_EQ(gtr2.fn.IsSupport(nullptr), 1);
        EXPECT_EQ(gtr2.fn.InitializeDLL(nullptr, &setting), 1);
        EXPECT_EQ(Poll(gtr2.fn, u"gtr2.exe", out), version == 3 ? 1 : 0) << version;
    }
    EXPECT_EQ(out.status.rpm, 7000.0);
    EXPECT_EQ(out.status.boost, -1.0);
    block.Release();

    // No block and no process: nothing to read.
    EXPECT_EQ(gtr2.fn.IsSupport(nullptr), 0);
    EXPECT_EQ(gtr2.fn.InitializeDLL(nullptr, &setting), 0);
    EXPECT_EQ(Poll(gtr2.fn, u"gtr2.exe", out), 0);

    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        FakeGtr2Process game(version, "Kenji Mori", 1);
        ASSERT_TRUE(game.ok()) << "could not lay out the game's memory in the child";
        const AddonProcessHandle handle = AddonProcessHandleFromPid(game.pid());
        ASSERT_EQ(gtr2.fn.IsSupport(handle), 1);
        // The driver name must be set and must match a vehicle.
        setting = tagSETTING_DATA{};
        EXPECT_EQ(gtr2.fn.InitializeDLL(handle, &setting), 0);
        const std::u16string wrong = u"Nobody";
        std::memcpy(setting.game.GAME_USER, wrong.c_str(), (wrong.size() + 1) * 2);
        EXPECT_EQ(gtr2.fn.InitializeDLL(handle, &setting), 0);
        const std::u16string name = u"kenji MORI";
        std::memcpy(setting.game.GAME_USER, name.c_str(), (name.size() + 1) * 2);
        ASSERT_EQ(gtr2.fn.InitializeDLL(handle, &setting), 1);

        // The game's values are round numbers, far from anything a car reaches from the last
        // sample let through: the change gate takes them once two agree after its pause.
        int got = 0;
        for (int i = 0; i < 40 && got == 0; ++i) {
            got = Poll(gtr2.fn, u"gtr2.exe", out);
            if (got == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(got, 1);
        EXPECT_EQ(out.motion.localVelX, 100.5);  // slot 1 values
        EXPECT_EQ(out.status.gear, 111);
        EXPECT_DOUBLE_EQ(out.status.speed, -3.6 * 102.5);
        EXPECT_EQ(out.status.revLimit, -1.0);
        if (version == 1) {
            EXPECT_EQ(out.status.position, 0);
            EXPECT_EQ(out.status.lapTime, 0.0);
            EXPECT_EQ(out.status.bestLapTimeS1, 0.0);
        } else {
            EXPECT_EQ(out.status.position, 117);
            EXPECT_EQ(out.status.lapTime, 118.5);
        }
        // The game is gone: reads fail, no sample.
        game.Stop();
        EXPECT_EQ(Poll(gtr2.fn, u"gtr2.exe", out), 0);
        EXPECT_EQ(gtr2.fn.FinalizeDLL(), 1);
        EXPECT_EQ(Poll(gtr2.fn, u"gtr2.exe", out), 0);
    }
}

}  // namespace
