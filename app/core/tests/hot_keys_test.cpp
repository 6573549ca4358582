/*
 * Tests the hot key decoder by feeding one decoder a timed sequence of key codes and flags and
 * checking the command each key yields, including the quiet time after a stamp. It also pins the
 * key and flag numbers that the hook posts.
 */
#include "core/hot_keys.h"

#include <gtest/gtest.h>

#include "platform/keyboard_input.h"

namespace core {
namespace {

using platform::kKeyFlagAltDown;
using platform::kKeyFlagExtended;
using platform::kKeyFlagUp;

// One step of the sequence: key code, hook flags, time in ms and the command expected. `what`
// labels a failing step.
struct KeyCase {
    const char* what;
    std::uint32_t vk;
    std::uint32_t flags;
    std::uint64_t atMs;
    HotKeyCommand expected;
};

// One decoder through a sequence: the 2 s quiet time after a stamp is part of the behaviour.
TEST(HotKeyDecoderTest, KeysToCommandsWithTheQuietTimeAfterAStamp) {
    // Rows depend on earlier rows. Alt+left Shift at 100 sets a stamp, so Alt+F12 at 2099 (1999 ms
    // later) yields nothing, while Alt+right Shift at 2100 (exactly 2000 ms later) pauses again.
    // Likewise F9 at 8200 makes Alt+Shift at 9000 (800 ms later) yield nothing.
    const KeyCase sequence[] = {
        {"F12 without Alt", platform::kVirtualKeyF12, 0, 0, HotKeyCommand::kNone},
        {"Alt+F12 reconnects", platform::kVirtualKeyF12, kKeyFlagAltDown, 10,
         HotKeyCommand::kReconnect},
        {"Alt+F12 sets no stamp", platform::kVirtualKeyF12, kKeyFlagAltDown, 20,
         HotKeyCommand::kReconnect},
        {"Alt+F12 released", platform::kVirtualKeyF12, kKeyFlagAltDown | kKeyFlagUp, 30,
         HotKeyCommand::kNone},
        {"Alt+left Shift pauses", platform::kVirtualKeyLeftShift, kKeyFlagAltDown, 100,
         HotKeyCommand::kTogglePause},
        {"within 2 s: ignored", platform::kVirtualKeyF12, kKeyFlagAltDown, 2099,
         HotKeyCommand::kNone},
        {"2 s after the stamp", platform::kVirtualKeyRightShift, kKeyFlagAltDown, 2100,
         HotKeyCommand::kTogglePause},
        {"Shift without Alt only stamps", platform::kVirtualKeyLeftShift, 0, 4100,
         HotKeyCommand::kNone},
        {"so Alt+Shift right after is ignored", platform::kVirtualKeyLeftShift, kKeyFlagAltDown,
         4200, HotKeyCommand::kNone},
        {"Alt+Shift as an extended key", platform::kVirtualKeyRightShift,
         kKeyFlagAltDown | kKeyFlagExtended, 6100, HotKeyCommand::kNone},
        {"F9 with any flags opens management", platform::kVirtualKeyF9, kKeyFlagUp, 8200,
         HotKeyCommand::kManagement},
        {"F9 stamps too", platform::kVirtualKeyLeftShift, kKeyFlagAltDown, 9000,
         HotKeyCommand::kNone},
        {"other keys do nothing", 'A', kKeyFlagAltDown, 20000, HotKeyCommand::kNone},
        {"and set no stamp", platform::kVirtualKeyF12, kKeyFlagAltDown, 20001,
         HotKeyCommand::kReconnect},
    };
    // A single decoder keeps its stamp across all rows. A fresh decoder per row would lose the
    // quiet time under test.
    HotKeyDecoder decoder;
    for (const KeyCase& k : sequence)
        EXPECT_EQ(decoder.OnKey(k.vk, k.flags, k.atMs), k.expected) << k.what;
}

TEST(HotKeyDecoderTest, TheNamedKeysAreTheHookNumbers) {
    // The hook posts these numbers; front ends and the library must agree on them.
    EXPECT_EQ(platform::kVirtualKeyF9, 120u);
    EXPECT_EQ(platform::kVirtualKeyF12, 123u);
    EXPECT_EQ(platform::kVirtualKeyLeftShift, 160u);
    EXPECT_EQ(platform::kVirtualKeyRightShift, 161u);
    EXPECT_EQ(kKeyFlagAltDown, 32u);
}

}  // namespace
}  // namespace core
