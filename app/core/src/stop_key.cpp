/*
 * Decides what a stop-key press does and builds the stop texts for the window and the tray.
 * StopKeyLatch::OnKey follows key down and up, and turns each fresh press into engaging the stop,
 * keeping the rest or releasing. VirtualKeyName, StopKeyLine, StopLine and StopControlsOf turn the
 * stop state into the key's name, the status line and the button and tray labels.
 */
#include "core/stop_key.h"

namespace core {

StopKeyAction StopKeyLatch::OnKey(bool down, std::uint64_t nowUs, const StopKeyContext& stop) {
    if (!down) {
        down_ = false;
        sawUp_ = true;
        lastUpUs_ = nowUs;
        return StopKeyAction::kNone;
    }
    if (down_)
        return StopKeyAction::kNone;  // the keyboard repeating a held key
    down_ = true;
    // With no stop engaged, or during a test move, a press engages the stop. While parked, a press
    // returns kKeepRest.
    if (!stop.engaged || stop.testMove)
        return StopKeyAction::kEngage;
    if (stop.parking)
        return StopKeyAction::kKeepRest;
    // A release needs a key-up seen at or after the moment the stop engaged, and kReleaseQuietUs
    // elapsed since then. This keeps the press that engaged the stop, held or repeating, from also
    // releasing it. A clock reading before engagedAtUs counts as not yet quiet.
    const bool upAfterStop = sawUp_ && lastUpUs_ >= stop.engagedAtUs;
    const bool quietOver = nowUs >= stop.engagedAtUs && nowUs - stop.engagedAtUs >= kReleaseQuietUs;
    return upAfterStop && quietOver ? StopKeyAction::kRelease : StopKeyAction::kNone;
}

std::string VirtualKeyName(std::uint32_t key) {
    // Codes 0x70 to 0x87 read F1 to F24, letters and digits name themselves, and 0x60 to 0x69 read
    // Numpad 0 to 9.
    if (key >= 0x70 && key <= 0x87)
        return "F" + std::to_string(key - 0x70 + 1);
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    if (key >= 0x60 && key <= 0x69)
        return "Numpad " + std::to_string(key - 0x60);
    switch (key) {
        case 0x13:
            return "Pause/Break";
        case 0x91:
            return "Scroll Lock";
        case 0x2C:
            return "Print Screen";
        case 0x90:
            return "Num Lock";
        case 0x14:
            return "Caps Lock";
        case 0x1B:
            return "Esc";
        case 0x20:
            return "Space";
        case 0x0D:
            return "Enter";
        case 0x08:
            return "Backspace";
        case 0x09:
            return "Tab";
        case 0x2D:
            return "Insert";
        case 0x2E:
            return "Delete";
        case 0x24:
            return "Home";
        case 0x23:
            return "End";
        case 0x21:
            return "Page Up";
        case 0x22:
            return "Page Down";
        default:
            // Any other code reads as its number, e.g. "key 200".
            return "key " + std::to_string(key);
    }
}

std::string StopKeyLine(StopKeyState state, std::uint32_t key) {
    switch (state) {
        case StopKeyState::kWorks:
            return "Stop key: " + VirtualKeyName(key) + " (works while the game has focus)";
        case StopKeyState::kTurnedOff:
            return "No stop key: STOP_KEY=0 in [RIG_SAFETY] turns it off (19 is Pause/Break). "
                   "Stop with this button or the tray menu.";
        case StopKeyState::kNoKeyboard:
            return "No stop key: no keyboard can be read (add your user to the input group, see "
                   "README). Stop with this button or the tray menu.";
        case StopKeyState::kNoSuchKey:
            return "No stop key: STOP_KEY=" + std::to_string(key) +
                   " in [RIG_SAFETY] is no key of a keyboard (19 is Pause/Break). Stop with this "
                   "button or the tray menu.";
    }
    // Reached only for a value outside the four listed states, and gives empty text.
    return {};
}

std::string StopLine(const StopLineState& state) {
    if (!state.engaged)
        return StopKeyLine(state.key, state.stopKey);
    if (state.testMove) {
        return "Test move of axis " + std::to_string(state.testMoveAxis) +
               ": slowly through its stroke and back, then held. The stop ends it and centres "
               "every actuator.";
    }
    if (state.parking)
        return "Parked: actuators held at their park positions. Resume with this button.";
    return std::string(
               "Stopped: actuators sent to their centres and held. Resume with this "
               "button") +
           (state.key == StopKeyState::kWorks ? " or " + VirtualKeyName(state.stopKey) + " again."
                                              : ".");
}

StopControls StopControlsOf(const StopLineState& state) {
    StopControls c;
    // Only an engaged stop that is not a test move resumes. During a test move the button stays
    // EMERGENCY STOP.
    c.resumes = state.engaged && !state.testMove;
    c.button = c.resumes ? "RESUME" : "EMERGENCY STOP";
    c.tray = c.resumes ? "Stopped (resume in the window)" : "EMERGENCY STOP";
    c.line = StopLine(state);
    return c;
}

}  // namespace core
