#pragma once

/// @file installer.h
/// @brief The installer's model: every game's scan, the install paths the user chose, and the
/// file operations of the list's actions. No widgets, so tests drive it directly.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugsetup/game_scan.h"
#include "plugsetup/game_table.h"

namespace plugsetup {

/// Name of the settings file in the per-user settings folder.
inline constexpr char kSettingsFileName[] = "plugsetup.ini";

class Installer {
  public:
    /// `pluginsDir` holds the shipped plug-ins; `libraries` are the folders games are looked
    /// for in, in order (SteamLibraryFolders()).
    Installer(std::filesystem::path pluginsDir, std::vector<std::filesystem::path> libraries);

    /// Reads the remembered game folders from `settingsFile` (section = id, key
    /// INSTALL_PATH_TITLE); a missing file or key leaves the path empty.
    void LoadInstallPaths(const std::filesystem::path& settingsFile);

    /// Writes every game's current game folder (empty when none was found). False when the
    /// file cannot be written.
    bool SaveInstallPaths(const std::filesystem::path& settingsFile) const;

    /// Scans every game from its remembered folder.
    void ScanAll();

    /// Scans one game again from its current folder.
    void Rescan(int id);

    const GameState& State(int id) const { return states_.at(static_cast<size_t>(id)); }
    RowState RowOf(int id) const;
    const std::filesystem::path& PluginsDir() const { return pluginsDir_; }
    const std::vector<std::filesystem::path>& Libraries() const { return libraries_; }

    /// Installs or updates one game's plug-in, then rescans it. Does nothing (but rescan) when
    /// the game folder or the shipped plug-in is missing. Creates the plug-in folder (the last
    /// component only) when it is missing and the table allows it. Returns the error message
    /// ("CreateDirectory error:..." or "CopyFile error:...") when a step failed.
    std::optional<std::u16string> Install(int id);

    /// Installs every game in order that has a game folder, a shipped plug-in and a plug-in
    /// folder that exists or may be created. Returns the messages of the games that failed.
    std::vector<std::u16string> InstallAll();

    /// Removes one game's installed plug-in when there is one, then rescans it. Returns the
    /// "DeleteFile error:..." message when that failed.
    std::optional<std::u16string> Uninstall(int id);

    /// Makes `folder` the game's folder and rescans it (a folder that does not exist is
    /// replaced by the first library match, as at start).
    void SetInstallPath(int id, const std::filesystem::path& folder);

    /// The game's Steam folder in each library that has it.
    std::vector<std::filesystem::path> FindGameFolders(int id) const;

  private:
    std::filesystem::path pluginsDir_;
    std::vector<std::filesystem::path> libraries_;
    std::array<std::filesystem::path, kGameCount> stored_;
    std::array<GameState, kGameCount> states_;
};

}  // namespace plugsetup
