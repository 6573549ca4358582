/*
 * Exercises the EtherCAT and Motionnet backends against substitute driver libraries built beside
 * the tests. Before each test the fixture points the substitutes at a per-process moves file, a
 * slave count and an adapter list through environment variables; afterwards it frees both backends
 * and clears those variables. Each test loads a driver with LoadFrom and opens it from a
 * ComSetting. It then sends moves, which the substitute appends as JSON lines, and reads back
 * slave tables and the alarm or emergency state that the test sets through extra functions the
 * substitute exports.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fieldbus.h"
#include "platform/text.h"

namespace engine {
namespace {

// Driver libraries and substitutes sit in the build directory, so every path is built from it.
std::string BinPath(const char* file) {
    return std::string(RIG_BIN_DIR) + "/" + file;
}

// Test controls the substitutes export beside their entry points.
template <typename Fn>
Fn SubstituteControl(const char* file, const char* name) {
    // RTLD_NOLOAD returns a handle only if the backend's LoadFrom already mapped the library, so
    // this returns nullptr before a successful load. The returned pointer stays usable only while
    // the backend keeps the library loaded.
    void* h = dlopen(BinPath(file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr)
        return nullptr;
    auto fn = reinterpret_cast<Fn>(dlsym(h, name));
    dlclose(h);  // drops only the reference RTLD_NOLOAD added
    return fn;
}

class FieldBus : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps parallel test runs from sharing one moves file. Any
        // leftover file is removed, so Moves() holds only this test's lines.
        moves_ = ::testing::TempDir() + "fieldbus_moves_" + std::to_string(getpid()) + ".jsonl";
        std::remove(moves_.c_str());
        setenv("ORMDRV_MOVES_FILE", moves_.c_str(), 1);
        // These values are what the tests expect later: three slaves, no wait before servo on, and
        // two adapters given as name=description pairs separated by ';'.
        setenv("ORMDRV_SERVO_ON_MS", "0", 1);
        setenv("ORMDRV_SLAVES", "3", 1);
        setenv("ORMDRV_SOEM_ADAPTERS", "eth0=Wired;enp3s0=PCIe adapter with a long name", 1);
    }
    void TearDown() override {
        // Backends are freed before the environment is cleared, so a substitute never runs with
        // its settings gone. ORMDRV_SOEM_NO_OBJECT is cleared too, because one test sets it.
        ecat.Free();
        mnet.Free();
        std::remove(moves_.c_str());
        for (const char* v : {"ORMDRV_MOVES_FILE", "ORMDRV_SERVO_ON_MS", "ORMDRV_SLAVES",
                              "ORMDRV_SOEM_ADAPTERS", "ORMDRV_SOEM_NO_OBJECT"}) {
            unsetenv(v);
        }
    }
    // Reads the whole moves file, one JSON object per line; a missing file gives an empty string.
    std::string Moves() const {
        std::ifstream in(moves_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string moves_;
    EtherCatBackend ecat;
    MotionnetBackend mnet;
};

TEST_F(FieldBus, MissingOrBrokenDriverLeavesTransportUnavailable) {
    // A missing path and a file that is not a library both give kNoModule, a library lacking the
    // EtherCAT entry point gives kNoEntry, and an entry that yields no object gives kNoObject.
    EXPECT_EQ(ecat.LoadFrom(BinPath("no_such_driver.so")), DriverLoad::kNoModule);
    // A file that is not a library at all.
    const std::string junk = ::testing::TempDir() + "junk_" + std::to_string(getpid()) + ".so";
    { std::ofstream(junk) << "not a library"; }
    EXPECT_EQ(ecat.LoadFrom(junk), DriverLoad::kNoModule);
    std::remove(junk.c_str());
    // A real library without the entry point: the other driver.
    EXPECT_EQ(ecat.LoadFrom(BinPath(kMotionnetDriverFile)), DriverLoad::kNoEntry);
    setenv("ORMDRV_SOEM_NO_OBJECT", "1", 1);
    EXPECT_EQ(ecat.LoadFrom(BinPath(kEtherCatDriverFile)), DriverLoad::kNoObject);

    // After every failed load, the backend answers as closed: Open refuses even with automatic
    // search, and counts, polls and adapter walks give zero or false.
    EXPECT_FALSE(ecat.Loaded());
    ComSetting cs{};
    cs.ECAT_AUTO_SEARCH = 1;
    EXPECT_FALSE(ecat.Open(cs));
    EXPECT_EQ(ecat.SlaveCount(), 0);
    EXPECT_EQ(ecat.ReceivePoll(), 0);
    char16_t name[8], desc[8];
    EXPECT_FALSE(ecat.NextAdapter(1, name, 8, desc, 8));
    EXPECT_EQ(mnet.LoadFrom(BinPath("no_such_driver.so")), DriverLoad::kNoModule);
    EXPECT_FALSE(mnet.Open(cs));
}

TEST_F(FieldBus, OptionsRecordFromCommunicationSettings) {
    ComSetting cs{};
    cs.ECAT_SAFE_MODE = 1;
    platform::CopyToFixed(cs.ECAT_DEVICE_NAME, u"enp3s0");
    cs.ECAT_SLAVE_CNT = 6;
    // ECAT_AUTO_SEARCH = 2 gives autoSearch 0, and ECAT_SLAVE_CNT reaches slaveCount only once
    // ECAT_CHECK_SLAVE is set.
    cs.ECAT_AUTO_SEARCH = 2;  // only exactly 1 means automatic
    EtherCatOpenOptions o = EtherCatBackend::BuildOptions(cs);
    EXPECT_EQ(o.safeMode, 1);
    EXPECT_STREQ(o.adapterName, "enp3s0");
    EXPECT_EQ(o.slaveCount, 0) << "slave count only when checking is on";
    EXPECT_EQ(o.autoSearch, 0);
    cs.ECAT_CHECK_SLAVE = 1;
    cs.ECAT_AUTO_SEARCH = 1;
    // A name longer than the 259 bytes the record holds is cut on a character boundary.
    std::u16string longName(300, u'\u00E9');  // two UTF-8 bytes each
    platform::CopyToFixed(cs.ECAT_DEVICE_NAME, longName);
    o = EtherCatBackend::BuildOptions(cs);
    EXPECT_EQ(o.slaveCount, 6);
    EXPECT_EQ(o.autoSearch, 1);
    // 300 characters of two bytes each do not fit in 259 bytes. Half a character is not kept, so
    // the cut falls after 129 characters, which is 258 bytes.
    EXPECT_EQ(std::string(o.adapterName).size(), 258u);
}

TEST_F(FieldBus, EtherCatAdaptersOpenMovesAndSlaveTable) {
    ASSERT_EQ(ecat.LoadFrom(BinPath(kEtherCatDriverFile)), DriverLoad::kLoaded);
    char16_t name[260], desc[260];
    ASSERT_TRUE(ecat.NextAdapter(1, name, 260, desc, 260));
    EXPECT_EQ(std::u16string(name), u"eth0");
    EXPECT_EQ(std::u16string(desc), u"Wired");
    char16_t small[5];
    // A first argument of 0 continues the walk. A description buffer of 5 units holds 4 characters
    // plus the terminator, which gives "PCIe".
    ASSERT_TRUE(ecat.NextAdapter(0, name, 260, small, 5));
    EXPECT_EQ(std::u16string(name), u"enp3s0");
    EXPECT_EQ(std::u16string(small), u"PCIe") << "cut to the caller's buffer";
    // The list holds two adapters, so a third call fails until FreeAdapterList or a first = 1 call
    // starts over.
    EXPECT_FALSE(ecat.NextAdapter(0, name, 260, desc, 260));
    ecat.FreeAdapterList();
    ASSERT_TRUE(ecat.NextAdapter(1, name, 260, desc, 260)) << "first = 1 restarts";

    ComSetting cs{};
    platform::CopyToFixed(cs.ECAT_DEVICE_NAME, u"wlan9");
    EXPECT_FALSE(ecat.Open(cs)) << "unknown adapter without automatic search";
    platform::CopyToFixed(cs.ECAT_DEVICE_NAME, u"enp3s0");
    ASSERT_TRUE(ecat.Open(cs));
    EXPECT_TRUE(ecat.IsOpen());
    EXPECT_EQ(ecat.SlaveCount(), 3);
    EXPECT_EQ(ecat.ReceivePoll(), 1);
    EXPECT_EQ(ecat.ServoOnState(), 1);

    ecat.MoveAxis(2, ActuatorMove{250, 3000, 3000}, 2048);
    // 0x12345 keeps 0x2345 = 9029. seq counts moves from 1 in the order sent, and each line lists
    // accel, decel, speed and position in that order.
    ecat.MoveAxis(1, ActuatorMove{0x12345, 1, 2}, -5);  // speed keeps its low 16 bits
    EXPECT_EQ(Moves(),
              "{\"seq\":1,\"frame\":\"ethercat\",\"axis\":2,\"accel\":3000,\"decel\":3000,"
              "\"speed\":250,\"position\":2048}\n"
              "{\"seq\":2,\"frame\":\"ethercat\",\"axis\":1,\"accel\":1,\"decel\":2,"
              "\"speed\":9029,\"position\":-5}\n");

    // Every entry starts at 7 so that untouched fields show up. Only the 3 slaves the substitute
    // reports are written.
    SlaveTable t{};
    for (auto& e : t.slave)
        e = SlaveStateEntry{7, 7, 7, 7, 7};
    ecat.FillSlaveTable(t);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.slave[i].present, 7) << "int 0 is left alone";
        EXPECT_EQ(t.slave[i].state, 8);
        EXPECT_EQ(t.slave[i].flagC, 7) << "int 2 is not written for EtherCAT";
        EXPECT_EQ(t.slave[i].flagB, 0);
        EXPECT_EQ(t.slave[i].flagD, 0);
    }
    EXPECT_EQ(t.slave[3].state, 7) << "slaves without a state stay as they were";

    auto setEmg = SubstituteControl<void (*)(int)>(kEtherCatDriverFile, "OrmdrvSubstSetEmergency");
    auto setAlarm =
        SubstituteControl<void (*)(int, int)>(kEtherCatDriverFile, "OrmdrvSubstSetAlarm");
    ASSERT_NE(setEmg, nullptr);
    ASSERT_NE(setAlarm, nullptr);
    // Emergency plus alarm 21 on slave 2 turns the reported servo-on state from 1 to 0.
    setEmg(1);
    setAlarm(21, 2);
    EXPECT_EQ(ecat.EmergencyStopState(), 1);
    EXPECT_EQ(ecat.AlarmState(), 1);
    EXPECT_EQ(ecat.AlarmNumber(), 21);
    EXPECT_EQ(ecat.AlarmSlaveNumber(), 2);
    EXPECT_EQ(ecat.ServoOnState(), 0);

    ecat.Close();
    EXPECT_FALSE(ecat.IsOpen());
    EXPECT_EQ(ecat.ReceivePoll(), 0);
}

TEST_F(FieldBus, MotionnetOpenMovesAndSlaveTable) {
    ASSERT_EQ(mnet.LoadFrom(BinPath(kMotionnetDriverFile)), DriverLoad::kLoaded);
    ComSetting cs{};
    cs.MNET_LINE_NO = 3;
    EXPECT_FALSE(mnet.Open(cs));
    cs.MNET_LINE_NO = 1;
    ASSERT_TRUE(mnet.Open(cs));
    EXPECT_EQ(mnet.SlaveCount(), 3);
    EXPECT_EQ(mnet.ServoOnSlaveCount(), 3);
    // 0x10003 keeps its low 16 bits and becomes axis 3, while position 70000 is written in full.
    mnet.MoveAxis(0x10003, ActuatorMove{125, 1500, 1400}, 70000);  // axis goes as 16 bits
    EXPECT_EQ(Moves(),
              "{\"seq\":1,\"frame\":\"motionnet\",\"axis\":3,\"accel\":1500,\"decel\":1400,"
              "\"speed\":125,\"position\":70000}\n");

    auto setAlarm =
        SubstituteControl<void (*)(int, int)>(kMotionnetDriverFile, "OrmdrvSubstSetAlarm");
    auto setEmg = SubstituteControl<void (*)(int)>(kMotionnetDriverFile, "OrmdrvSubstSetEmergency");
    ASSERT_NE(setAlarm, nullptr);
    // The alarm is on slave 1, so only slave[1] shows flagC. Emergency shows as flagD, slave[0]
    // has no alarm flag, and slave[3] lies beyond the three slaves.
    setAlarm(5, 1);
    setEmg(1);
    EXPECT_EQ(mnet.EmergencyStopState(), 1);
    SlaveTable t{};
    mnet.FillSlaveTable(t);
    // {state, c != 0, b != 0, d != 0} with b = servo on, c = alarm, d = emergency stop.
    EXPECT_EQ(t.slave[1].state, 1);
    EXPECT_EQ(t.slave[1].flagC, 1);
    EXPECT_EQ(t.slave[1].flagB, 0);
    EXPECT_EQ(t.slave[1].flagD, 1);
    EXPECT_EQ(t.slave[0].flagC, 0);
    EXPECT_EQ(t.slave[3].state, 0);
    // After Free the backend is unloaded and reports no slaves.
    mnet.Free();
    EXPECT_FALSE(mnet.Loaded());
    EXPECT_EQ(mnet.SlaveCount(), 0);
}

}  // namespace
}  // namespace engine
