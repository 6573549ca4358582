#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace settings {

/// How a key's value is written in the file.
enum class KeyEncoding {
    Int,      ///< decimal integer text
    Address,  ///< IPv4 address as 4 bytes in the structure encoding (hex digits and checksum)
    Double,   ///< 8-byte double in the structure encoding (hex digits and checksum)
    String,   ///< plain text
};

/// Section name standing for every per-game section (named after the game's process).
inline constexpr std::string_view kGameSectionName = "<game>";

/// One key (or one family of numbered keys) of `Setting.ini`. This table is the single source
/// for the command-line editor's validation, the load warnings and docs/settings-reference.md.
struct KeyDef {
    std::string_view section;  ///< section name, or kGameSectionName
    std::string_view name;     ///< key name; for a family the prefix before the number
    int familyFirst;           ///< first number of a family (familyCount 0: a single key)
    int familyCount;           ///< numbers in a family
    KeyEncoding encoding;
    bool ranged;  ///< Int keys: min/max hold; otherwise any integer is accepted
    int min;
    int max;
    std::string_view defaultText;  ///< default as a person writes it
    std::string_view unit;
    std::string_view meaning;
};

/// Every key the program reads from `Setting.ini`, in reference order.
std::span<const KeyDef> SettingIniKeys();

/// Sections of `Setting.ini` with a fixed name (the per-game sections are named by the game).
std::span<const std::string_view> FixedSettingSections();

/// The definition of `key` in `section` (names compared without regard to letter case); a section
/// that is not a fixed one is taken for a per-game section. Nothing when the key is unknown.
const KeyDef* FindKeyDef(std::string_view section, std::string_view key);

/// Turns a plain value ("115200", "127.0.0.2", "10.5", "eth0") into the text stored for the
/// key. Fails with a message naming the key and its range when the value does not fit.
struct EncodeResult {
    std::optional<std::string> stored;
    std::string error;
};
EncodeResult EncodePlainValue(const KeyDef& def, std::string_view key, std::string_view plain);

/// Turns stored text back into the plain form; nothing when the text does not decode (a bad
/// checksum or length, or a plain decimal written where an encoded value belongs).
std::optional<std::string> DecodeStoredValue(const KeyDef& def, std::string_view stored);

/// The range of a key as a person reads it ("0-65535", "any integer", "IPv4 address", ...).
std::string RangeText(const KeyDef& def);

/// The Markdown text of docs/settings-reference.md, generated from SettingIniKeys().
std::string SettingsReferenceMarkdown();

/// Baud rates the board protocol uses; 0 means the automatic choice between them.
std::span<const int> BoardBaudRates();

}  // namespace settings
