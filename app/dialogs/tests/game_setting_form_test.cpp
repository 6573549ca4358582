/*
 * Tests the widget-free layer under the game-setting dialog. LoadGameTexts turns a GameSetting
 * into GameSettingTexts under a use-flag mask. ApplyGameTexts parses the texts back, writes only
 * the flagged fields, and returns a FieldCheck that names the control to blame and gives a
 * message. In every refused case the target must stay byte-identical to its copy from before the
 * call, so nothing may be written until all texts pass. The management-password check is passed in
 * as a PasswordCheck, which lets tests count its calls.
 */
#include "game_setting_form.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"

namespace dialogs {
namespace {

GameSetting Stored() {
    GameSetting g;
    // Zero-filled, so padding starts in a known state for the memcmp checks.
    std::memset(&g, 0, sizeof g);
    platform::CopyToFixed(g.GAME_USER, u"driver");
    g.GAME_PORT = 20777;
    g.GAME_USE_PORT_S = 1;
    g.GAME_PORT_S = 20778;
    g.GAME_DATA_BUFF_SIZE = 4096;
    g.GAME_SAMPLING = 5;
    platform::CopyToFixed(g.GAME_PW, u"stored");
    g.GAME_D_TIME = 300;
    return g;
}

// Exact comparison, so any difference in case fails.
const PasswordCheck kMaster = [](std::u16string_view pw) { return pw == u"Master1"; };

TEST(GameSettingFormTest, UseFlagsEnableTheirControls) {
    // Each control is enabled by its flag bit and disabled under 31 with that one bit cleared; 31
    // holds all five bits, 1 to 16. The port edits and the check box share bit 2.
    struct Case {
        int id;
        int flag;
    } cases[] = {{kEditUserName, 1},     {kEditPort, 2},        {kEditSendPort, 2},
                 {kCheckUseSendPort, 2}, {kEditBufferSize, 4},  {kEditSampling, 8},
                 {kEditPassword, 16},    {kEditDrivingTime, 16}};
    for (const Case& c : cases) {
        EXPECT_TRUE(GameControlEnabled(c.id, c.flag)) << c.id;
        EXPECT_FALSE(GameControlEnabled(c.id, 31 & ~c.flag)) << c.id;
    }
}

TEST(GameSettingFormTest, UseFlags9WritesOnlyUserNameAndSampling) {
    GameSetting target = Stored();
    GameSettingTexts texts;
    LoadGameTexts(target, 9, false, texts);
    EXPECT_EQ(texts.userName, u"driver");
    EXPECT_EQ(texts.sampling, u"5");
    EXPECT_EQ(texts.port, u"0") << "not loaded";
    texts.userName = u"other";
    texts.sampling = u"20";
    texts.port = u"1";
    texts.password = u"wrong";
    texts.drivingTime = u"5000";  // out of range but not used: not checked
    GameSetting expected = target;
    platform::CopyToFixed(expected.GAME_USER, u"other");
    expected.GAME_SAMPLING = 20;
    // Flags 9 are bits 1 and 8: user name and sampling.
    ASSERT_TRUE(ApplyGameTexts(texts, 9, kMaster, target).ok);
    EXPECT_EQ(std::memcmp(&target, &expected, sizeof target), 0);
}

// A stored 0 is shown as 10 and saved as 10, both under flags 31 and under flags 1, which lack the
// sampling bit 8.
TEST(GameSettingFormTest, SamplingZeroBecomesTen) {
    GameSetting target = Stored();
    target.GAME_SAMPLING = 0;
    GameSettingTexts texts;
    LoadGameTexts(target, 31, false, texts);
    EXPECT_EQ(texts.sampling, u"10");
    texts.password.clear();
    ASSERT_TRUE(ApplyGameTexts(texts, 31, kMaster, target).ok);
    EXPECT_EQ(target.GAME_SAMPLING, 10);
    // Also when the soft does not use the sampling interval.
    target.GAME_SAMPLING = 0;
    LoadGameTexts(target, 1, false, texts);
    ASSERT_TRUE(ApplyGameTexts(texts, 1, kMaster, target).ok);
    EXPECT_EQ(target.GAME_SAMPLING, 10);
}

// field points at the texts member to spoil; control is the id the refusal must name.
struct RangeCase {
    const char* name;
    std::u16string GameSettingTexts::*field;
    const char16_t* text;
    int control;
};

class GameRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(GameRangeTest, OutOfRangeKeepsTheRecord) {
    GameSetting target = Stored();
    const GameSetting before = target;
    GameSettingTexts texts;
    LoadGameTexts(target, 31, false, texts);
    texts.password.clear();
    // Only this parameter's field changes; every other text holds the loaded, valid value.
    texts.*(GetParam().field) = GetParam().text;
    const FieldCheck r = ApplyGameTexts(texts, 31, kMaster, target);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.controlId, GetParam().control);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
}

// Refused here: port 65536, buffer 70000, sampling 0 and 101, and driving time 1001. Letters, a
// minus sign, an empty text and a twenty-digit number are refused too, rather than wrapped or read
// as zero.
INSTANTIATE_TEST_SUITE_P(
    Fields, GameRangeTest,
    ::testing::Values(
        RangeCase{"Port", &GameSettingTexts::port, u"65536", kEditPort},
        RangeCase{"PortText", &GameSettingTexts::port, u"12ab", kEditPort},
        RangeCase{"SendPort", &GameSettingTexts::sendPort, u"-1", kEditSendPort},
        RangeCase{"Buffer", &GameSettingTexts::bufferSize, u"70000", kEditBufferSize},
        RangeCase{"SamplingZero", &GameSettingTexts::sampling, u"0", kEditSampling},
        RangeCase{"Sampling", &GameSettingTexts::sampling, u"101", kEditSampling},
        RangeCase{"DrivingTime", &GameSettingTexts::drivingTime, u"1001", kEditDrivingTime},
        RangeCase{"Empty", &GameSettingTexts::drivingTime, u"", kEditDrivingTime},
        RangeCase{"Huge", &GameSettingTexts::port, u"99999999999999999999", kEditPort}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameSettingFormTest, RangeEndsAndBlanksAreAccepted) {
    GameSetting target = Stored();
    GameSettingTexts texts;
    LoadGameTexts(target, 31, false, texts);
    texts.password.clear();
    // Spaces around a number are accepted, and each range end passes.
    texts.port = u" 65535 ";
    texts.sampling = u"1";
    texts.drivingTime = u"1000";
    ASSERT_TRUE(ApplyGameTexts(texts, 31, kMaster, target).ok);
    EXPECT_EQ(target.GAME_PORT, 65535);
    EXPECT_EQ(target.GAME_SAMPLING, 1);
    EXPECT_EQ(target.GAME_D_TIME, 1000u);
}

// The check runs once per apply. The uppercase attempt fails with passwordInvalid set and the
// record untouched, and the exact password is then stored as GAME_PW.
TEST(GameSettingFormTest, ManagementPasswordIsCheckedOnceAndExactly) {
    int calls = 0;
    const PasswordCheck counting = [&](std::u16string_view pw) {
        ++calls;
        return kMaster(pw);
    };
    GameSetting target = Stored();
    const GameSetting before = target;
    GameSettingTexts texts;
    LoadGameTexts(target, 31, false, texts);
    texts.password = u"MASTER1";
    FieldCheck r = ApplyGameTexts(texts, 31, counting, target);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.passwordInvalid);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    texts.password = u"Master1";
    ASSERT_TRUE(ApplyGameTexts(texts, 31, counting, target).ok);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(std::u16string(target.GAME_PW), u"Master1");
}

TEST(GameSettingFormTest, EmptyPasswordAndDrivingTimeAreSavedWithoutCheck) {
    int calls = 0;
    // The comma operator counts the call and returns false, so any call would refuse; calls
    // staying 0 shows that an empty password is never checked.
    const PasswordCheck counting = [&](std::u16string_view) { return ++calls, false; };
    GameSetting target = Stored();
    GameSettingTexts texts;
    LoadGameTexts(target, 31, false, texts);
    texts.password.clear();
    texts.drivingTime = u"60";
    ASSERT_TRUE(ApplyGameTexts(texts, 31, counting, target).ok);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(target.GAME_PW[0], 0);
    EXPECT_EQ(target.GAME_D_TIME, 60u);
}

TEST(GameSettingFormTest, ResetClearsThePassword) {
    GameSettingTexts texts;
    texts.password = u"typed";
    GameSetting defaults = Stored();
    defaults.GAME_SAMPLING = 0;
    // Reset is true: the typed password is cleared, while sampling 0 still becomes 10 and the port
    // is loaded.
    LoadGameTexts(defaults, 31, true, texts);
    EXPECT_TRUE(texts.password.empty());
    EXPECT_EQ(texts.sampling, u"10");
    EXPECT_EQ(texts.port, u"20777");
}

TEST(GameSettingFormTest, LongTextsAreRefused) {
    GameSetting target = Stored();
    const GameSetting before = target;
    GameSettingTexts texts;
    LoadGameTexts(target, 31, false, texts);
    texts.password.clear();
    // 64 characters do not fit the user-name field.
    texts.userName = std::u16string(64, u'u');
    FieldCheck r = ApplyGameTexts(texts, 31, kMaster, target);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.controlId, kEditUserName);
    texts.userName = u"ok";
    // A 64-character password is refused on length with passwordInvalid left false, which tells
    // this refusal apart from a failed check.
    texts.password = std::u16string(64, u'p');
    r = ApplyGameTexts(texts, 31, kMaster, target);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.controlId, kEditPassword);
    EXPECT_FALSE(r.passwordInvalid);
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
}

}  // namespace
}  // namespace dialogs
