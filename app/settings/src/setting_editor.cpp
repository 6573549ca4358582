/*
 * Applies a SECTION.KEY=VALUE assignment from the command line to a settings file.
 * SplitSettingName splits the name, UnknownSettingName turns an unknown or misspelled name into a
 * message, and SetPlainValue checks and encodes the plain value through the key table before
 * writing it. The two message-returning functions give an empty string on success.
 */
#include "settings/setting_editor.h"

#include "settings/ini_file_base.h"
#include "settings/setting_check.h"
#include "settings/setting_keys.h"

#include <platform/text.h>

#include <vector>

namespace settings {

bool SplitSettingName(std::string_view name, std::string& section, std::string& key) {
    // Splits at the last dot, so "f1_2020.exe.GAME_PORT" gives section "f1_2020.exe" and key
    // "GAME_PORT". A name with no dot, or with the dot first or last, is refused.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return false;
    section = std::string(name.substr(0, dot));
    key = std::string(name.substr(dot + 1));
    return true;
}

std::string UnknownSettingName(const std::string& section, const std::string& key) {
    // A section a letter or two off a fixed one would be taken for a game's section.
    std::vector<std::string> fixed(FixedSettingSections().begin(), FixedSettingSections().end());
    if (std::string near = NearestName(section, fixed); !near.empty())
        return "section " + section + " is not read: did you mean " + near + "." + key + "?";
    if (FindKeyDef(section, key) != nullptr)
        return {};
    std::vector<std::string> known;
    // Suggestions come from every key name in the table, whatever its section; family prefixes are
    // offered without a number.
    for (const KeyDef& k : SettingIniKeys())
        known.push_back(std::string(k.name));
    std::string near = NearestName(key, known);
    return section + "." + key + " is not a key the program reads" +
           (near.empty() ? "" : ": did you mean " + near + "?");
}

std::string SetPlainValue(const std::filesystem::path& file, std::string_view assignment) {
    size_t eq = assignment.find('=');
    std::string section, key;
    if (eq == std::string_view::npos || !SplitSettingName(assignment.substr(0, eq), section, key))
        return "expected SECTION.KEY=VALUE, got " + std::string(assignment);
    std::string_view plain = assignment.substr(eq + 1);
    if (std::string unknown = UnknownSettingName(section, key); !unknown.empty())
        return unknown;
    // Never null here, because UnknownSettingName returns empty only after FindKeyDef has found
    // this key.
    const KeyDef* def = FindKeyDef(section, key);
    EncodeResult encoded = EncodePlainValue(*def, key, plain);
    if (!encoded.stored)
        return encoded.error;
    CIniFileBase ini;
    if (!ini.SetFilePath(file))
        return file.string() + ": path too long";
    std::u16string s = platform::Utf8ToUtf16(section);
    std::u16string k = platform::Utf8ToUtf16(key);
    std::u16string v = platform::Utf8ToUtf16(*encoded.stored);
    // The stored form is written, not the plain one: an address or a double as its encoded bytes,
    // a whole number as canonical decimal.
    if (!ini.WriteString(s.c_str(), k.c_str(), v.c_str()))
        return file.string() + ": could not write the file (permission, disk or folder)";
    return {};
}

}  // namespace settings
