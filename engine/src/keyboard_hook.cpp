#include "keyboard_hook.h"

namespace engine {

bool PostHookKey(platform::TargetHandle target, const platform::KeyEvent& event) {
    return target != 0 && platform::PostMessage(target, kHookKeyMessage, event.virtualKey,
                                                static_cast<intptr_t>(event.flags));
}

int KeyboardHook::Start(platform::TargetHandle target) {
    if (target == 0) {
        input_.Stop();
        target_.store(0);
        return -1;
    }
    target_.store(target);
    const bool ok =
        input_.Start([this](const platform::KeyEvent& e) { PostHookKey(target_.load(), e); });
    if (!ok) {
        target_.store(0);
        return -1;
    }
    return 0;
}

int KeyboardHook::End() {
    const bool removed = input_.Stop();
    target_.store(0);
    return removed ? 1 : 0;
}

KeyboardHook& TheKeyboardHook() {
    static KeyboardHook hook;
    return hook;
}

}  // namespace engine
