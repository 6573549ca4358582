#pragma once

/// @file steam_libraries.h
/// @brief Where Steam keeps games on this computer: its own folders and the library folders
/// listed in its library files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plugsetup {

/// Steam's own folders below `home` that exist, in the order they are searched: the usual
/// link ~/.steam/steam, ~/.local/share/Steam, the Flatpak and the Snap installations.
std::vector<std::filesystem::path> SteamRoots(const std::filesystem::path& home);

/// The texts between each pair of double quotes on each line of a library file, keys and
/// values alike, in file order, with every doubled backslash reduced to one. This reads the
/// old list ("1" "/path") and the newer nested one ("0" { "path" "/path" ... }) alike.
std::vector<std::string> QuotedTexts(std::string_view fileText);

/// The folders in which games are looked for, in search order, each only when it exists:
/// steamapps/common of every Steam root, then of every library named in a root's
/// config/libraryfolders.vdf and steamapps/libraryfolders.vdf. Only absolute library paths
/// count; a folder reached twice (through a link, or listed in two files) is kept once, where
/// it was first found.
std::vector<std::filesystem::path> SteamLibraryFolders(const std::filesystem::path& home);

}  // namespace plugsetup
