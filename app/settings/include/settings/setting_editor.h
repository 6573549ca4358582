#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

/// Splits "SECTION.KEY" at the last dot (so "game.exe.GAME_PORT" is section "game.exe").
/// False when either part would be empty.
bool SplitSettingName(std::string_view name, std::string& section, std::string& key);

/// Why SECTION.KEY is not something the program reads (a section a letter or two off a fixed
/// one, or a key it does not know, with the nearest known name); empty when it is.
std::string UnknownSettingName(const std::string& section, const std::string& key);

/// Sets one key of the settings file from "SECTION.KEY=VALUE" with a plain value: checks the
/// key and range against the key table, writes the stored form in one atomic replacement and
/// keeps every other line. Returns an empty string on success, else what went wrong.
std::string SetPlainValue(const std::filesystem::path& file, std::string_view assignment);

}  // namespace settings
