#pragma once

/// @file game_scan.h
/// @brief What the installer finds for one game: where it is, where its plug-in goes, and how
/// the installed plug-in compares with the one shipped beside the installer.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plugsetup/game_table.h"

namespace plugsetup {

/// Bits of GameState::flags.
enum GameFlag : unsigned {
    kInstallPathExists = 1,
    kPluginFolderExists = 2,
    kSourceExists = 4,
    kInstalledExists = 8,
    kStampsEqual = 16,
};

/// One game as the last scan found it.
struct GameState {
    int id = 0;
    std::string sourceStamp;     ///< modification time of the shipped plug-in; empty when absent
    std::string installedStamp;  ///< the same for the installed plug-in
    std::filesystem::path installPath;    ///< the game's folder; empty when not found
    std::filesystem::path pluginFolder;   ///< where the plug-in goes; empty without a game
    std::filesystem::path sourceFile;     ///< the shipped plug-in
    std::filesystem::path installedFile;  ///< the plug-in in the game; empty without a game
    unsigned flags = 0;                   ///< GameFlag bits

    bool Has(GameFlag f) const { return (flags & f) != 0; }
};

/// A file's modification time in local time as "YYYYMMDD-HHMMSS"; empty when there is no
/// such file. Equal texts mean the same plug-in, since copies keep the time.
std::string FileStampText(const std::filesystem::path& file);

/// Scans one game. The game folder is `startPath` when that folder exists, else the game's
/// Steam folder in the first library that has it, else none. The plug-in folder and installed
/// file below it are matched without regard to letter case (folder_match.h). `pluginsDir` is
/// the folder of shipped plug-ins.
GameState ScanGame(const GameRecord& game, const std::filesystem::path& startPath,
                   const std::vector<std::filesystem::path>& libraries,
                   const std::filesystem::path& pluginsDir);

/// The game's Steam folder in each library that has it, in library order.
std::vector<std::filesystem::path> GameFoldersIn(
    const GameRecord& game, const std::vector<std::filesystem::path>& libraries);

/// What a row shows, from its scan.
enum class RowState {
    kSourceMissing,             ///< no shipped plug-in: nothing to install
    kInstallPathMissing,        ///< game not found
    kPluginFolderCreatable,     ///< the plug-in folder is missing but may be created
    kPluginFolderNotCreatable,  ///< the plug-in folder is missing: wrong game folder
    kNotInstalled,              ///< no plug-in in the game
    kUpdate,                    ///< the installed plug-in differs from the shipped one
    kOk,                        ///< the installed plug-in is the shipped one
};

RowState RowStateOf(const GameRecord& game, const GameState& state);

/// Colours are 0xBBGGRR.
inline constexpr uint32_t kColourGrey = 0xB4B4B4;
inline constexpr uint32_t kColourFolderCreatable = 0x99CCFF;
inline constexpr uint32_t kColourFolderNotCreatable = 0xFF99FF;
inline constexpr uint32_t kColourNotInstalled = 0x99FFFF;
inline constexpr uint32_t kColourUpdate = 0x5050FF;
inline constexpr uint32_t kColourOk = 0x99FF00;

/// The row's look: the action word, the title colour, and the colours of the stamp and path
/// columns (0 = the list's own colour).
struct RowLook {
    std::u16string_view action;  ///< "Install", "Update", "OK" or "not found"
    uint32_t titleColour;
    uint32_t stampColour;
    uint32_t pathColour;
};

/// The look of a row in `state`; the path column is grey whenever the game folder is missing.
RowLook RowLookOf(RowState state, bool installPathExists);

}  // namespace plugsetup
