#pragma once

/// @file folder_match.h
/// @brief Finding the games' folders and files on a file system that tells letter cases apart.
///
/// The game table's names were written for a file system that ignores case ("Kart Racing pro"
/// for a folder Steam may spell differently), so each name is matched exactly first and then
/// without regard to letter case.

#include <filesystem>
#include <string_view>

namespace plugsetup {

/// The entry of `folder` called `name` (UTF-8): `folder / name` when it exists; else the entry
/// whose name equals `name` ignoring letter case (the first in byte order of the names when
/// several do); else `folder / name`, which does not exist.
std::filesystem::path MatchEntry(const std::filesystem::path& folder, std::string_view name);

/// `base` followed by the components of `relative`, which separates them with '\\' (empty
/// components are skipped). Each component is matched with MatchEntry; after the first missing
/// one the rest keep the spelling given.
std::filesystem::path MatchRelative(const std::filesystem::path& base,
                                    std::u16string_view relative);

}  // namespace plugsetup
