#pragma once

#include <atomic>
#include <cstdint>

#include "ormcs/ormcs_services.h"
#include "platform/keyboard_input.h"
#include "platform/message_registry.h"

/// The library's keyboard hook: forwards every key event, down and up, to one window of the
/// control program as WM_RIG_HOOK_KEY (wParam the virtual key, lParam the flag bits). Keys are
/// only watched, never swallowed.
namespace engine {

/// Message posted for every key event (the number the library's header gives its users).
inline constexpr std::uint32_t kHookKeyMessage = ORMCS_WM_RIG_HOOK_KEY;

/// Posts one key event to `target` (false when the target is gone).
bool PostHookKey(platform::TargetHandle target, const platform::KeyEvent& event);

/// Hook state: the target window and the keyboard reader. Started and ended on the
/// user-interface thread. Unlike a hook that runs inside that thread's message loop, the
/// devices are read on a thread of the platform layer, which only posts, so the messages still
/// arrive through the target's own queue.
class KeyboardHook {
  public:
    /// With a target: (re)installs the hook; 0 when keyboards could be opened, else -1 with
    /// the target forgotten. With 0: removes any hook, forgets the target and returns -1.
    int Start(platform::TargetHandle target);
    /// Removes the hook; non-zero when one was removed, 0 when there was none.
    int End();

  private:
    std::atomic<platform::TargetHandle> target_{0};
    platform::KeyboardInput input_;
};

/// The one hook of the library.
KeyboardHook& TheKeyboardHook();

}  // namespace engine
