#pragma once

#include <filesystem>

namespace platform {

/// Per-user settings folder: $XDG_CONFIG_HOME/Norvak/ORMIX (default ~/.config/Norvak/ORMIX),
/// created on first use.
std::filesystem::path UserSettingsDir();

/// The user's home folder: $HOME when it is an absolute path, else the account's home folder
/// (/tmp when there is none).
std::filesystem::path HomeDir();

/// Folder of the running executable (/proc/self/exe).
std::filesystem::path ProgramDir();

/// Folder for per-session runtime files: $XDG_RUNTIME_DIR, or /tmp.
std::filesystem::path RuntimeDir();

}  // namespace platform
