// gtlink.ini: what is read from it (it is outside input), and that saving keeps the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gt_settings.h"

namespace {

namespace fs = std::filesystem;

// Each row goes to IsDottedIpv4 alone. The table accepts only four decimal parts from 0 to 255. It
// refuses blank parts, signs, a hex prefix, a part padded as "0001", spaces at either end, empty
// text and words.
TEST(GtSettings, DottedAddresses) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case table[] = {
        {"192.168.1.20", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"1.2.3.300", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"1.2.3.4 ", false},
        {" 1.2.3.4", false},
        {"1..3.4", false},
        {"0x1.2.3.4", false},
        {"1.2.3.-4", false},
        {"0001.2.3.4", false},
        {"", false},
        {"console", false},
    };
    for (const Case& c : table)
        EXPECT_EQ(gtlink::IsDottedIpv4(c.text), c.valid) << '"' << c.text << '"';
}

// Each test gets its own directory, named from the run's random seed and the test's name, so tests
// never share a file. file_ is the gtlink.ini path that DriverSettingsPath builds inside it.
class GtSettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("gtlink_settings_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier run with the same seed and name is cleared first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = gtlink::DriverSettingsPath(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The ofstream truncates, so each Write replaces the whole file and cases in one loop do not
    // pile up.
    void Write(const std::string& text) { std::ofstream(file_) << text; }

    fs::path dir_;
    fs::path file_;
};

TEST_F(GtSettingsFile, WhatIsReadFromTheFile) {
    struct Case {
        const char* text;
        const char* address;
        bool connect;
    };
    // A bad address is read as empty while connect_startup still counts, and "yes" does not count
    // as on. Keys outside [gtlink] are ignored, and bytes that are not an ini give the defaults.
    const Case table[] = {
        {"[gtlink]\nipaddr=192.168.0.7\nconnect_startup=1\n", "192.168.0.7", true},
        {"[gtlink]\nipaddr=192.168.0.300\nconnect_startup=1\n", "", true},
        {"[gtlink]\nipaddr=10.0.0.1\nconnect_startup=yes\n", "10.0.0.1", false},
        {"[other]\nipaddr=10.0.0.1\nconnect_startup=1\n", "", false},
        {"\xff\xfe garbage", "", false},
    };
    for (const Case& c : table) {
        Write(c.text);
        const gtlink::DriverSettings s = gtlink::LoadDriverSettings(file_);
        EXPECT_EQ(s.address, c.address) << c.text;
        EXPECT_EQ(s.connectAtStart, c.connect) << c.text;
    }
    fs::remove(file_);
    // Once the file is removed, loading gives the defaults: an empty address and no connect at
    // start.
    const gtlink::DriverSettings missing = gtlink::LoadDriverSettings(file_);
    EXPECT_TRUE(missing.address.empty());
    EXPECT_FALSE(missing.connectAtStart);
}

TEST_F(GtSettingsFile, SaveKeepsOtherLinesAndReadsBack) {
    // The comment line and the unknown key in [gtlink] must survive the save, next to the replaced
    // ipaddr.
    Write("; notes of the user\n[gtlink]\nipaddr=1.1.1.1\nextra=kept\n");
    ASSERT_TRUE(gtlink::SaveDriverSettings(file_, {"192.168.2.3", true}));
    const gtlink::DriverSettings s = gtlink::LoadDriverSettings(file_);
    EXPECT_EQ(s.address, "192.168.2.3");
    EXPECT_TRUE(s.connectAtStart);
    std::ifstream in(file_);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("; notes of the user"), std::string::npos);
    EXPECT_NE(text.find("extra=kept"), std::string::npos);
}

}  // namespace
