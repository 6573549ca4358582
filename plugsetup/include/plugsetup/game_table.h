#pragma once

/// @file game_table.h
/// @brief The games whose plug-in folders the installer knows, in the order of its list.

#include <array>
#include <cstddef>
#include <string_view>

namespace plugsetup {

/// One game installation: where Steam puts the game and where its plug-in goes.
struct GameRecord {
    int id;                           ///< 0..14, the row and the settings section
    std::u16string_view title;        ///< shown in the list
    std::u16string_view steamFolder;  ///< folder name below a Steam library's steamapps/common
    std::u16string_view subfolder;    ///< plug-in folder below the game folder, '\\'-separated
    bool createSubfolder;             ///< the installer may create the last subfolder
    std::u16string_view pluginFile;   ///< file in the Plugins folder beside the installer ('/')
    std::u16string_view installedAs;  ///< file name in the game; empty = same as pluginFile

    /// The name the plug-in has in the game's plug-in folder.
    std::u16string_view InstalledName() const {
        return installedAs.empty() ? pluginFile : installedAs;
    }
};

/// The thirteen rows of the original table and the two MX Bikes rows after them.
inline constexpr std::size_t kGameCount = 15;

/// The fixed table, indexed by id.
const std::array<GameRecord, kGameCount>& GameTable();

}  // namespace plugsetup
