/*
 * Reads the front end's command-line flags into FrontEndOptions, and presses Escape through the
 * platform layer.
 */
#include "core/front_end_options.h"

#include <string_view>

#include "platform/synthetic_keys.h"

namespace core {

bool ParseFrontEndOptions(int argc, char** argv, FrontEndOptions& out, OtherArguments others) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // A value flag given last has no value and falls through to the final branch.
        const bool hasValue = i + 1 < argc;
        if (a == "--settings-dir" && hasValue) {
            out.settingsDir = argv[++i];
        } else if (a == "--program-dir" && hasValue) {
            out.programDir = argv[++i];
        } else if (a == "--instance" && hasValue) {
            out.instance = argv[++i];
        } else if (a == "--gauge") {
            out.gauge = true;
        } else if (a == "--help" || a == "-h" || others == OtherArguments::Refuse) {
            return false;
        }
    }
    return true;
}

void VirtualKeyboardEscape::PressEscape() {
    // Held long enough for games that poll the keyboard rather than take key events.
    platform::PressEscapeKey(500);
}

}  // namespace core
