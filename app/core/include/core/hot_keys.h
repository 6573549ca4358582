/// @file hot_keys.h
/// @brief The control program's hot-keys: which key events, forwarded by the library's keyboard
/// hook, become which command. Every front end decodes them here.
#pragma once

#include <cstdint>

namespace core {

/// What a key event asks the program to do.
enum class HotKeyCommand {
    kNone,
    kManagement,   ///< F9: the library's management dialog
    kReconnect,    ///< Alt+F12: the restart sequence
    kTogglePause,  ///< Alt+Shift (either Shift): pause or resume
};

/// Decodes hot-key events. Keys arriving within 2 s of the last stamp are ignored, so a held
/// or bouncing key does not pause and resume at once; F9 and either Shift key (with or without
/// Alt) restart the stamp, Alt+F12 does not.
class HotKeyDecoder {
  public:
    static constexpr std::uint64_t kQuietMs = 2000;

    /// One event of the keyboard hook: `virtualKey` and `flags` as it posts them (wParam and
    /// lParam of WM_RIG_HOOK_KEY), `nowMs` a monotonic clock.
    HotKeyCommand OnKey(std::uint32_t virtualKey, std::uint32_t flags, std::uint64_t nowMs);

  private:
    bool stamped_ = false;
    std::uint64_t stampMs_ = 0;
};

}  // namespace core
