/// @file front_end_options.h
/// @brief What both front ends take from their command line and hand to the core.
#pragma once

#include <string>

#include "core/run_environment.h"

namespace core {

/// `--settings-dir DIR`, `--program-dir DIR` and `--instance NAME` (see core/instance_names.h);
/// `--gauge` makes the console print its actuator gauge every second (the window ignores it).
struct FrontEndOptions {
    std::string instance;
    std::string programDir;
    std::string settingsDir;
    bool gauge = false;
};

/// What happens to arguments that are not ours: the window leaves them to its toolkit
/// (`-platform`, `-style`, ...), the console refuses them.
enum class OtherArguments { Leave, Refuse };

/// Reads the options into `out`. False for `--help`/`-h` and, with `Refuse`, for any other
/// argument or an option without its value: the caller prints its usage.
bool ParseFrontEndOptions(int argc, char** argv, FrontEndOptions& out, OtherArguments others);

/// The driving-time limit's Escape press through the platform's virtual keyboard.
class VirtualKeyboardEscape final : public EscapeKeyPresser {
  public:
    void PressEscape() override;
};

}  // namespace core
