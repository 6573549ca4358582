/*
 * Turns key events into hot-key commands: Alt+F12 asks for a reconnect, Alt+Shift toggles the
 * pause, and F9 with any flags opens management.
 */
#include "core/hot_keys.h"

#include "platform/keyboard_input.h"

namespace core {

HotKeyCommand HotKeyDecoder::OnKey(std::uint32_t vk, std::uint32_t flags, std::uint64_t nowMs) {
    // Each Shift or F9 event, with or without Alt, opens a kQuietMs spell in which every key, F12
    // included, yields kNone; F12 never opens one.
    if (stamped_ && nowMs - stampMs_ < kQuietMs)
        return HotKeyCommand::kNone;
    // Exactly "Alt held, key going down": not a release, not an extended-block key.
    const bool altPress = flags == platform::kKeyFlagAltDown;
    if (vk == platform::kVirtualKeyF12)
        return altPress ? HotKeyCommand::kReconnect : HotKeyCommand::kNone;
    if (vk == platform::kVirtualKeyLeftShift || vk == platform::kVirtualKeyRightShift) {
        stamped_ = true;
        stampMs_ = nowMs;
        return altPress ? HotKeyCommand::kTogglePause : HotKeyCommand::kNone;
    }
    if (vk == platform::kVirtualKeyF9) {
        stamped_ = true;
        stampMs_ = nowMs;
        return HotKeyCommand::kManagement;
    }
    return HotKeyCommand::kNone;
}

}  // namespace core
