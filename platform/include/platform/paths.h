#pragma once

#include <filesystem>
#include <string>

namespace platform {

/// Per-user settings folder: $XDG_CONFIG_HOME/Norvak/ORMIX (default ~/.config/Norvak/ORMIX),
/// created on first use.
std::filesystem::path UserSettingsDir();

/// The user's home folder: $HOME when it is an absolute path, else the account's home folder
/// (/tmp when there is none).
std::filesystem::path HomeDir();

/// Folder of the running executable (/proc/self/exe).
std::filesystem::path ProgramDir();

/// Folder for per-user runtime files (instance locks and their sockets) in which nobody else
/// can create anything. The first that is a real folder owned by this user with mode 0700:
/// $XDG_RUNTIME_DIR; else /tmp/ormix-<uid> (made 0700 when missing); else, when another user
/// holds that name, $XDG_CACHE_HOME/Norvak/ORMIX/run (default ~/.cache/...). Empty, with the
/// reasons in `reason`, when none of them is.
std::filesystem::path RuntimeDir(std::string* reason = nullptr);

}  // namespace platform
