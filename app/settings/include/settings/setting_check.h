#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

class IniDocument;

/// Problems a person can fix in a hand-edited `Setting.ini`: unknown keys in the fixed sections
/// (with the nearest known name), misspelt fixed sections, values outside their range, encoded
/// values that fail their checksum, plain decimals written where an encoded value belongs, and
/// baud rates the board does not use. Only reports; the file is never changed.
std::vector<std::string> CheckSettingDocument(const IniDocument& doc);

/// What a person should know about `Setting.ini` at start-up, one line each: that it does not
/// exist yet (which defaults apply and where it will be written), that it could not be read or
/// holds nothing usable (defaults apply), and the CheckSettingDocument() warnings.
std::vector<std::string> ReviewSettingFile(const std::filesystem::path& path);

/// The known name closest to `name` (letter case ignored) when it is near enough to be a
/// misspelling; empty otherwise.
std::string NearestName(std::string_view name, const std::vector<std::string>& known);

}  // namespace settings
