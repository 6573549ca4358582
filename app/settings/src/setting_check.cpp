/*
 * Produces plain-language warnings about a settings file: entries the program ignores, and values
 * it would read differently from how they are written. ReviewSettingFile handles a missing,
 * unreadable or empty file first, then parses the bytes into an IniDocument. CheckSettingDocument
 * checks each entry against the key table for misspelled fixed sections, repeated entries, unknown
 * keys, values that fail to decode, non-whole integers and out-of-range integers. NearestName,
 * built on an edit distance, supplies the "did you mean" hints.
 */
#include "settings/setting_check.h"

#include "settings/ini_document.h"
#include "settings/setting_keys.h"

#include <platform/text.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace settings {
namespace {

// Computes an edit distance using a single row. row[j] holds the distance between the first i
// letters of a and the first j letters of b, and diagonal keeps the previous row's row[j-1]. For
// example, "PORT" against "PROT" gives 2, one substitution for each swapped letter.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The comparison is case-folded, so "com_setting" counts as a fixed section.
bool IsFixed(std::string_view section) {
    for (auto s : FixedSettingSections())
        if (platform::LowerKey(s) == platform::LowerKey(section))
            return true;
    return false;
}

std::vector<std::string> KnownKeyNames(std::string_view section) {
    // Any section that is not fixed is a game's section, so its keys are listed from the
    // kGameSectionName rows of the table.
    const std::string_view tableSection = IsFixed(section) ? section : kGameSectionName;
    std::vector<std::string> names;
    for (const KeyDef& k : SettingIniKeys()) {
        if (platform::LowerKey(k.section) != platform::LowerKey(tableSection))
            continue;
        // A family is suggested through its first member; for example PARK_, whose numbering
        // starts at 1, is offered as PARK_1.
        names.push_back(k.familyCount > 0 ? std::string(k.name) + std::to_string(k.familyFirst)
                                          : std::string(k.name));
    }
    return names;
}

// Accepts only digits, dots, signs and spaces. It tells a value typed in plain form apart from a
// damaged encoded one.
bool LooksPlainDecimal(std::string_view v) {
    return !v.empty() && v.find_first_not_of("0123456789.-+ ") == std::string_view::npos;
}

// Appended to each message that ends the review early, because in those cases the program runs on
// its defaults.
constexpr const char* kDefaultsText =
    "defaults apply (serial link, automatic baud rate, search of every serial port, actuator "
    "type 2; see docs/settings-reference.md)";

bool IsWholeNumber(std::string_view v) {
    // Allows an optional leading sign, then requires at least one digit and nothing else, so "",
    // "+" and "1.5" all fail.
    size_t p = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
    return p < v.size() && v.find_first_not_of("0123456789", p) == std::string_view::npos;
}

std::string Where(const IniDocument::Entry& e) {
    return "[" + e.section + "] " + e.key;
}

}  // namespace

std::string NearestName(std::string_view name, const std::vector<std::string>& known) {
    std::string folded = platform::LowerKey(name);
    std::string best;
    // Worked examples: "BAUDRATE" against "BOUDRATE" has distance 1 and 1*3 <= 8, so it is
    // suggested. "POTR" against "PORT" has distance 2 and 2*3 > 4, so it is not. A
    // case-insensitive exact match (distance 0) gives no suggestion.
    size_t bestDistance = 0;
    for (const auto& k : known) {
        size_t d = EditDistance(folded, platform::LowerKey(k));
        // On a tie the name earlier in known wins.
        if (best.empty() || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    // Near enough: a couple of letters off, and less than a third of the name.
    if (best.empty() || bestDistance == 0 || bestDistance > 2 || bestDistance * 3 > name.size())
        return {};
    return best;
}

std::vector<std::string> CheckSettingDocument(const IniDocument& doc) {
    std::vector<std::string> warnings;
    std::vector<std::string> fixedSections(FixedSettingSections().begin(),
                                           FixedSettingSections().end());
    std::vector<std::string> reportedSections;
    for (const auto& e : doc.Entries()) {
        // A non-fixed section close to a fixed name is reported once, and all of its entries are
        // skipped. A section close to none is treated as a game section and checked as one.
        if (!IsFixed(e.section)) {
            std::string near = NearestName(e.section, fixedSections);
            if (!near.empty()) {
                if (std::find(reportedSections.begin(), reportedSections.end(), e.section) ==
                    reportedSections.end()) {
                    reportedSections.push_back(e.section);
                    warnings.push_back("section [" + e.section + "] is not read: did you mean [" +
                                       near + "]?");
                }
                continue;
            }
        }
        // Entries the document marks as not read get the duplicate warning and no further checks.
        if (!e.read) {
            warnings.push_back(Where(e) +
                               " appears again (a second section or key of that "
                               "name) and only the first is read");
            continue;
        }
        const KeyDef* def = FindKeyDef(e.section, e.key);
        if (def == nullptr) {
            // The table lists every key the loaders read, per-game ones included.
            std::string near = NearestName(e.key, KnownKeyNames(e.section));
            warnings.push_back(Where(e) + " is not a known key and is ignored" +
                               (near.empty() ? "" : ": did you mean " + near + "?"));
            continue;
        }
        // An empty value skips all value checks.
        if (e.value.empty())
            continue;
        auto plain = DecodeStoredValue(*def, e.value);
        // DecodeStoredValue always succeeds for Int and String keys, so only Address and Double
        // values can reach here. Plain-looking text is taken as hand-typed; anything else is
        // treated as a damaged encoding.
        if (!plain) {
            if (LooksPlainDecimal(e.value))
                warnings.push_back(Where(e) + "=" + e.value +
                                   " is written plainly but is stored encoded, so it is ignored: "
                                   "use rig-settings set " +
                                   e.section + "." + e.key + "=" + e.value);
            else
                warnings.push_back(Where(e) + " fails its checksum and is ignored");
            continue;
        }
        // An Int value with extra characters still decodes through ParseProfileInt, and the
        // warning shows the number it actually reads as.
        if (def->encoding == KeyEncoding::Int && !IsWholeNumber(e.value)) {
            warnings.push_back(Where(e) + "=" + e.value + " is not a whole number and reads as " +
                               *plain + " (" + std::string(def->meaning) + ")");
            continue;
        }
        if (def->encoding == KeyEncoding::Int) {
            // Re-encoding the decoded number applies the table's range and the baud-rate rule; a
            // refusal means the program reads an unusable value.
            auto encoded = EncodePlainValue(*def, e.key, *plain);
            if (!encoded.stored)
                warnings.push_back(Where(e) + "=" + *plain + " is out of range (" +
                                   RangeText(*def) + ")" +
                                   (def->name == "BOUDRATE" ? ": the board does not use this rate"
                                                            : ": " + std::string(def->meaning)));
        }
    }
    return warnings;
}

std::vector<std::string> ReviewSettingFile(const std::filesystem::path& path) {
    std::error_code ec;
    // Only a clean "does not exist" answer gives the no-file message. If exists itself fails, ec
    // is set and the later checks run instead.
    if (!std::filesystem::exists(path, ec) && !ec)
        return {"no " + path.filename().string() + " yet: " + kDefaultsText +
                "; the file is created as " + path.string() +
                " on the first save or rig-settings set"};
    if (std::filesystem::is_directory(path, ec))
        return {path.string() + " is a folder, not a file: " + kDefaultsText};
    // errno is cleared so that a stale value is not reported as the cause when opening fails.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::string why = errno != 0 ? std::strerror(errno) : "no access";
        return {path.string() + " could not be read (" + why + "): " + kDefaultsText};
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    IniDocument doc = IniDocument::Parse(bytes);
    // Bytes that yield no entries mean nothing could be parsed. An empty file skips this test and
    // goes on to the checks.
    if (!bytes.empty() && doc.Entries().empty())
        return {path.string() + " holds no settings the program can use: " + kDefaultsText};
    return CheckSettingDocument(doc);
}

}  // namespace settings
