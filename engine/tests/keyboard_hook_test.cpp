/*
 * Tests how Linux input events become virtual-key events with flags, how those are posted to a
 * window's message queue, and how the hook behaves when no keyboard can be read. KeyMapper keeps
 * modifier state across calls, so the order of steps in each table matters. PostHookKey puts the
 * virtual key in wparam, and the release flag shows in lparam.
 */
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "keyboard_hook.h"
#include "platform/keyboard_input.h"
#include "platform/message_registry.h"

namespace engine {
namespace {

using platform::KeyEvent;
using platform::KeyMapper;

// One input event (value 1 press, 0 release, 2 repeat) and the virtual key and flags the mapper
// must give.
struct Step {
    int code;
    int value;
    std::uint32_t vk;
    std::uint32_t flags;
};

// Hot-keys of the control program: F9 alone, F12 with Alt, either Shift with Alt.
TEST(KeyMapping, HotKeysWithTheirFlags) {
    // Flags in these steps: 0x80 marks a release, 0x20 is set while an Alt is down, and 0x01 marks
    // right Alt as extended. The Alt key's own press already carries 0x20, its release does not,
    // and once both Alts are up F12 gives 0x00 again.
    const Step steps[] = {
        {KEY_F9, 1, 120, 0x00},         {KEY_F9, 0, 120, 0x80},
        {KEY_LEFTALT, 1, 0xA4, 0x20},   {KEY_F12, 1, 123, 0x20},
        {KEY_F12, 2, 123, 0x20},  // auto-repeat is another press
        {KEY_F12, 0, 123, 0xA0},        {KEY_LEFTSHIFT, 1, 160, 0x20},
        {KEY_LEFTSHIFT, 0, 160, 0xA0},  {KEY_LEFTALT, 0, 0xA4, 0x80},
        {KEY_RIGHTALT, 1, 0xA5, 0x21},  // right Alt is an extended key
        {KEY_RIGHTSHIFT, 1, 161, 0x20}, {KEY_RIGHTALT, 0, 0xA5, 0x81},
        {KEY_RIGHTSHIFT, 0, 161, 0x80}, {KEY_F12, 1, 123, 0x00},
    };
    KeyMapper mapper;
    for (const Step& s : steps) {
        KeyEvent e;
        ASSERT_TRUE(mapper.Map(s.code, s.value, e)) << s.code;
        EXPECT_EQ(e.virtualKey, s.vk) << s.code;
        EXPECT_EQ(e.flags, s.flags) << s.code << " value " << s.value;
    }
}

TEST(KeyMapping, KeyCodesToVirtualKeys) {
    const std::pair<int, std::uint32_t> table[] = {
        {KEY_A, 'A'},    {KEY_Z, 'Z'},         {KEY_Q, 'Q'},          {KEY_0, '0'},
        {KEY_9, '9'},    {KEY_F1, 0x70},       {KEY_F10, 0x79},       {KEY_F11, 0x7A},
        {KEY_F24, 0x87}, {KEY_ESC, 0x1B},      {KEY_ENTER, 0x0D},     {KEY_KP5, 0x65},
        {KEY_UP, 0x26},  {KEY_LEFTCTRL, 0xA2}, {KEY_RIGHTCTRL, 0xA3}, {BTN_LEFT, 0},
    };
    // Letters and digits map to their characters, and function keys run from 0x70. BTN_LEFT has no
    // virtual key and maps to 0.
    for (const auto& [code, vk] : table) {
        EXPECT_EQ(platform::VirtualKeyFromLinuxCode(code), vk) << code;
    }
    KeyMapper mapper;
    KeyEvent e{7, 7};
    // Map returns false for an unmapped code and leaves the event as it was.
    EXPECT_FALSE(mapper.Map(BTN_LEFT, 1, e));
    EXPECT_EQ(e.virtualKey, 7u) << "unmapped codes post nothing";
}

TEST(HookForwarding, PressAndReleaseGiveTwoMessagesWithKeyUpOnTheSecond) {
    platform::MessageQueue window;
    KeyMapper mapper;
    for (int value : {1, 0}) {
        KeyEvent e;
        ASSERT_TRUE(mapper.Map(KEY_F9, value, e));
        ASSERT_TRUE(PostHookKey(window.handle(), e));
    }
    const std::vector<platform::Message> got = window.Drain();
    ASSERT_EQ(got.size(), 2u);
    for (const platform::Message& m : got) {
        EXPECT_EQ(m.msg, kHookKeyMessage);
        EXPECT_EQ(m.wparam, 120u);
    }
    // The press leaves bit 0x80 clear and the release sets it. Posting to window 0 is refused.
    EXPECT_EQ(got[0].lparam & 0x80, 0);
    EXPECT_EQ(got[1].lparam & 0x80, 0x80);
    EXPECT_FALSE(PostHookKey(0, KeyEvent{120, 0}));
}

TEST(HookLifecycle, WithoutReadableKeyboardsStartFailsAndNothingIsInstalled) {
    // A folder without keyboards stands for a machine without input permission.
    const auto dir =
        std::filesystem::path(::testing::TempDir()) / ("no_keyboards_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    platform::KeyboardInput input;
    // An empty folder as the device directory gives no keyboards, so Start fails, nothing runs,
    // and Stop reports false.
    EXPECT_FALSE(input.Start([](const KeyEvent&) {}, dir.c_str()));
    EXPECT_FALSE(input.Running());
    EXPECT_FALSE(input.Stop());
    std::filesystem::remove_all(dir);

    KeyboardHook hook;
    // Start with window 0 returns −1, and End then returns 0 because no hook is left installed.
    EXPECT_EQ(hook.Start(0), -1) << "start with no window removes and reports -1";
    EXPECT_EQ(hook.End(), 0) << "nothing was installed";
}

}  // namespace
}  // namespace engine
