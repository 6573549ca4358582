/*
 * Holds the table of every settings-file key the program reads, together with conversions between
 * the plain values a user types and the stored form. Each KeyDef gives a section, a key or family
 * prefix, an encoding, an optional range, default text, a unit and a meaning. FindKeyDef looks a
 * name up case-insensitively, sending every section other than the four fixed ones to the
 * kGameSectionName rows. EncodePlainValue checks and encodes plain values, DecodeStoredValue
 * reverses the encoding, and SettingsReferenceMarkdown renders the table as the reference
 * document.
 */
#include "settings/setting_keys.h"

#include "settings/ini_file_base.h"

#include <ormcs/setting_data.h>
#include <platform/text.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace settings {
namespace {

using E = KeyEncoding;
constexpr std::string_view kMain = "MAIN_SETTING";
constexpr std::string_view kCom = "COM_SETTING";
constexpr std::string_view kAct = "ACTUATOR_SETTING";
constexpr std::string_view kSafety = "RIG_SAFETY";
// The single table section that stands for every per-game section.
constexpr std::string_view kGame = kGameSectionName;

// Helpers fill KeyDef in this field order: section, name, family first, family count, encoding,
// ranged, min, max, default text, unit, meaning. This one makes a single whole-number key checked
// against min and max.
constexpr KeyDef Int(std::string_view s, std::string_view n, int min, int max, std::string_view d,
                     std::string_view unit, std::string_view meaning) {
    return {s, n, 0, 0, E::Int, true, min, max, d, unit, meaning};
}
// A whole-number key with no range check; any 32-bit value is accepted.
constexpr KeyDef AnyInt(std::string_view s, std::string_view n, std::string_view d,
                        std::string_view unit, std::string_view meaning) {
    return {s, n, 0, 0, E::Int, false, 0, 0, d, unit, meaning};
}
// A family of keys: the prefix followed by a number from first to first + count - 1.
constexpr KeyDef Family(std::string_view s, std::string_view n, int first, int count, bool ranged,
                        int min, int max, std::string_view d, std::string_view unit,
                        std::string_view meaning) {
    return {s, n, first, count, E::Int, ranged, min, max, d, unit, meaning};
}
// A per-game double, stored in encoded form, with the unit "factor".
constexpr KeyDef Dbl(std::string_view n, std::string_view d, std::string_view meaning) {
    return {kGame, n, 0, 0, E::Double, false, 0, 0, d, "factor", meaning};
}
/// A per-gear family of the shift-shock group: as many keys as the record has gears, numbered
/// from 1 as the motion reader numbers them.
constexpr KeyDef GearFamily(std::string_view n, KeyEncoding e, std::string_view d,
                            std::string_view unit, std::string_view meaning) {
    return {kGame, n, 1, kShiftShockGears, e, false, 0, 0, d, unit, meaning};
}

// Order matters in two ways. FindKeyDef returns the first matching row, and
// SettingsReferenceMarkdown starts a new heading each time the section changes, so each section's
// rows must stay together. For example, the INF_AXISNO_ row covers INF_AXISNO_0 to INF_AXISNO_32.
constexpr KeyDef kKeys[] = {
    Int(kMain, "USE_USERMOTION", 0, 1, "0", "", "1 applies the vehicle-specific user motions"),
    Int(kMain, "USE_LOG", 0, 1, "0", "",
        "1 writes the log YYYYMMDDlog.log in the settings folder: status changes with their "
        "reasons and the settings warnings (moved to .old at 1 MiB)"),
    Int(kMain, "DEBUG", 0, 1, "0", "", "1 turns on the debug mode"),
    {kMain, "PLUGSETUPEXE", 0, 0, E::String, false, 0, 0, "plugsetup", "",
     "file name, in the program folder, of the plug-in installer"},
    {kMain, "FWUPEXE", 0, 0, E::String, false, 0, 0, "fwflash0", "",
     "file name, in the program folder, of the firmware updater"},
    Int(kCom, "TYPE", 0, 3, "0", "", "transport: 0 serial, 1 TCP/IP, 2 EtherCAT, 3 Motionnet"),
    AnyInt(kCom, "BOUDRATE", "0", "baud",
           "serial baud rate (the file's own spelling); 0 chooses 250000 or 1000000 by trying "
           "both; the board uses only those two"),
    Int(kCom, "PORT", 0, 255, "0", "",
        "serial port: an index into the candidate list `rig-settings ports` prints, not a path; "
        "0 searches every candidate"),
    Int(kCom, "TCP_AUTO_SEARCH", 0, 1, "1", "",
        "1 finds the board by a UDP search instead of TCP_IP"),
    {kCom, "TCP_IP", 0, 0, E::Address, false, 0, 0, "127.0.0.1", "", "board IPv4 address"},
    Int(kCom, "TCP_PORT", 0, 65535, "60177", "", "board TCP port"),
    Int(kCom, "UDP_PORT", 0, 65535, "60177", "", "UDP port of the board search"),
    Int(kCom, "ECAT_AUTO_SEARCH", 0, 1, "1", "",
        "EtherCAT: choose the network adapter automatically"),
    {kCom, "ECAT_DEVICE_NAME", 0, 0, E::String, false, 0, 0, "", "",
     "EtherCAT network adapter name"},
    Int(kCom, "ECAT_CHECK_SLAVE", 0, 1, "0", "", "EtherCAT: check the number of slaves"),
    Int(kCom, "ECAT_SLAVE_CNT", 0, 20, "0", "", "expected number of EtherCAT slaves"),
    Int(kCom, "ECAT_SAFE_MODE", 0, 1, "1", "", "EtherCAT safe mode"),
    Int(kCom, "MNET_LINE_NO", 0, 2, "1", "", "Motionnet line (board) number"),
    Int(kCom, "MNET_CHECK_SLAVE", 0, 1, "0", "", "Motionnet: check the number of slaves"),
    Int(kCom, "MNET_SLAVE_CNT", 0, 20, "0", "", "expected number of Motionnet slaves"),
    Int(kCom, "INTERNALOUT_USE", 0, 1, "0", "", "1 sends the internal UDP output"),
    Int(kCom, "INTERNALOUT_PORT", 0, 65535, "56780", "", "UDP port of the internal output"),
    AnyInt(kCom, "INTERNALOUT_INTERVAL", "5", "ms", "interval of the internal output"),
    Int(kAct, "OM", 1, 5, "2", "", "platform type: 1 6-axis, 2 7-axis, 3 L, 4 8-axis, 5 2-axis"),
    Family(kAct, "OMD_FTREAD_", 0, 6, false, 0, 0, "per type", "mm", "front track of type N"),
    Family(kAct, "OMD_RTREAD_", 0, 6, false, 0, 0, "per type", "mm", "rear track of type N"),
    Family(kAct, "OMD_WBASE_", 0, 6, false, 0, 0, "per type", "mm", "wheel base of type N"),
    Family(kAct, "INF_AXISNO_", 0, 33, true, 0, 8, "per slot", "",
           "controller axis of slot N; 0 = slot not in use"),
    Family(kAct, "INF_CENTER_", 0, 33, false, 0, 0, "per slot", "counts",
           "centre position of slot N"),
    Family(kAct, "INF_STROKE_", 0, 33, false, 0, 0, "per slot", "counts",
           "largest position of slot N"),
    Family(kAct, "INF_TOMOVE_", 0, 33, false, 0, 0, "0", "counts",
           "movable range around the centre of slot N; 0 = no limit"),
    Family(kAct, "INF_DATA1_", 0, 33, false, 0, 0, "160", "ms", "lock-vibration period of slot N"),
    Family(kAct, "INF_DATA2_", 0, 33, false, 0, 0, "140", "counts",
           "lock-vibration amplitude of slot N"),
    Family(kAct, "INF_REVERSE_", 0, 33, true, 0, 1, "0", "", "1 inverts slot N"),
    Family(kAct, "INF_TYPE_", 0, 33, false, 0, 0, "N", "",
           "function code of slot N (its own number)"),
    {kGame, "GAME_USER", 0, 0, E::String, false, 0, 0, "", "", "user name sent to the game"},
    {kGame, "GAME_PW", 0, 0, E::String, false, 0, 0, "", "",
     "management password; a master password enables the driving-time limit"},
    Int(kGame, "GAME_PORT", 0, 65535, "per game", "", "UDP port the game sends telemetry to"),
    Int(kGame, "GAME_USE_PORT_S", 0, 1, "per game", "", "1 forwards telemetry to GAME_PORT_S"),
    Int(kGame, "GAME_PORT_S", 0, 65535, "per game", "", "UDP port telemetry is forwarded to"),
    AnyInt(kGame, "GAME_DATA_BUFF_SIZE", "per game", "bytes", "telemetry buffer size"),
    AnyInt(kGame, "GAME_SAMPLING", "per game", "ms", "telemetry sampling interval"),
    AnyInt(kGame, "BODY_MODE", "per game", "", "body motion mode"),
    AnyInt(kGame, "BODY_AMSD_SPEED", "per game", "", "body actuator speed"),
    AnyInt(kGame, "BODY_AMSD_ACCEL", "per game", "", "body actuator acceleration"),
    AnyInt(kGame, "BODY_AMSD_SLOWDOWN", "per game", "", "body actuator deceleration"),
    AnyInt(kGame, "BODY_AVG", "per game", "samples", "body moving average"),
    Dbl("BODY_RATE_FR", "per game", "body front/rear rate"),
    Dbl("BODY_RATE_FL", "per game", "body roll rate"),
    Dbl("BODY_RATE_UD", "per game", "body up/down rate"),
    AnyInt(kGame, "BODY_EFFECT", "per game", "", "1 adds the slip effect to the body"),
    AnyInt(kGame, "CHAIR_MODE", "per game", "", "seat motion mode"),
    AnyInt(kGame, "CHAIR_AMSD_SPEED", "per game", "", "seat L and R actuator speed"),
    AnyInt(kGame, "CHAIR_AMSD_ACCEL", "per game", "", "seat L and R actuator acceleration"),
    AnyInt(kGame, "CHAIR_AMSD_SLOWDOWN", "per game", "", "seat L and R actuator deceleration"),
    AnyInt(kGame, "CHAIR_AMSD2_SPEED", "per game", "", "seat C and F actuator speed"),
    AnyInt(kGame, "CHAIR_AMSD2_ACCEL", "per game", "", "seat C and F actuator acceleration"),
    AnyInt(kGame, "CHAIR_AMSD2_SLOWDOWN", "per game", "", "seat C and F actuator deceleration"),
    AnyInt(kGame, "CHAIR_AVG", "per game", "samples", "seat moving average (L, R gravity)"),
    Dbl("CHAIR_RATE_FB", "per game", "seat front/back rate"),
    Dbl("CHAIR_RATE_RL", "per game", "seat right/left rate"),
    Dbl("CHAIR_RATE_R_R", "per game", "seat rotation rate (rear)"),
    Dbl("CHAIR_RATE_R_F", "per game", "seat rotation rate (front)"),
    {kGame, "CHAIR_SLIDE_S", 0, 0, E::Double, false, 0, 0, "per game", "rad",
     "seat slide start angle (the dialog shows degrees)"},
    AnyInt(kGame, "BODYBASE_MODE", "per game", "", "body base motion mode"),
    AnyInt(kGame, "BODYBASE_F_AMSD_SPEED", "per game", "", "body base F actuator speed"),
    AnyInt(kGame, "BODYBASE_F_AMSD_ACCEL", "per game", "", "body base F actuator acceleration"),
    AnyInt(kGame, "BODYBASE_F_AMSD_SLOWDOWN", "per game", "", "body base F actuator deceleration"),
    AnyInt(kGame, "BODYBASE_R_AMSD_SPEED", "per game", "", "body base R actuator speed"),
    AnyInt(kGame, "BODYBASE_R_AMSD_ACCEL", "per game", "", "body base R actuator acceleration"),
    AnyInt(kGame, "BODYBASE_R_AMSD_SLOWDOWN", "per game", "", "body base R actuator deceleration"),
    Dbl("BODYBASE_OVER_F", "per game", "body base front over-rate"),
    Dbl("BODYBASE_OVER_R", "per game", "body base rear over-rate"),
    Dbl("BODYBASE_REAR_MODOSHI", "per game", "body base rear return amount"),
    Dbl("BODYBASE_REAR_ZERO", "per game", "body base rear free width"),
    Dbl("BODYBASE_FRONT_MODOSHI", "per game", "body base front return amount"),
    Dbl("BODYBASE_FRONT_ZERO", "per game", "body base front free width"),
    Dbl("BODYBASE_MULTI_4", "per game", "body base front slide rate"),
    Dbl("BODYBASE_MULTI_5", "per game", "body base rear slide rate"),
    Dbl("BODYBASE_MULTI_7", "per game", "body base multiplier 7"),
    Dbl("BODYBASE_MULTI_8", "per game", "body base over-emphasis rate"),
    Dbl("BODYBASE_MULTI_9", "per game", "body base vehicle rotation (front movement) rate"),
    AnyInt(kGame, "GAME_D_TIME", "per game", "s",
           "driving-time limit: Escape is pressed once the run time passes it; 0 = none"),
    AnyInt(kGame, "SHIFTSHOCK_VALID", "0", "", "shift shock: any value but 0 turns it on"),
    GearFamily("SHIFTSHOCK_RATE_", E::Double, "1", "factor", "shift-shock strength of gear N"),
    GearFamily("SHIFTSHOCK_TIMER_", E::Int, "0", "ms", "shift-shock length of gear N"),
    Int(kSafety, "STOP_KEY", 0, 254, "19", "",
        "virtual-key number of the emergency-stop hot key (19 Pause/Break, 145 Scroll Lock, "
        "120 F9 ...); 0 = no hot key"),
    Family(kSafety, "PARK_", 1, 8, true, -1, 1000000, "-1", "counts",
           "park position of controller axis N, reached slowly on request and when the "
           "program ends or the game quits; -1 = the axis's centre"),
};

// Sections whose rows are matched by their own name; any other section name is looked up as a game
// section.
constexpr std::array<std::string_view, 4> kFixedSections{kMain, kCom, kAct, kSafety};
// The only nonzero BOUDRATE values EncodePlainValue accepts.
constexpr std::array<int, 2> kBaudRates{250000, 1000000};

bool SameName(std::string_view a, std::string_view b) {
    return platform::LowerKey(a) == platform::LowerKey(b);
}

bool IsFixedSection(std::string_view section) {
    for (auto s : kFixedSections)
        if (SameName(s, section))
            return true;
    return false;
}

/// True when `key` is `prefix` followed by a number inside the family.
bool InFamily(const KeyDef& def, std::string_view key) {
    // The key must be strictly longer than the prefix, and the prefix is compared
    // case-insensitively.
    if (key.size() <= def.name.size() || !SameName(key.substr(0, def.name.size()), def.name))
        return false;
    std::string_view digits = key.substr(def.name.size());
    int n = -1;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole suffix must be a number with no leading zero. With first 0 and count 33,
    // "INF_AXISNO_32" matches, while "INF_AXISNO_33" and "INF_AXISNO_07" do not; a negative suffix
    // such as "-1" parses but fails the range test.
    if (ec != std::errc() || p != digits.data() + digits.size() ||
        (digits.size() > 1 && digits[0] == '0'))
        return false;
    return n >= def.familyFirst && n < def.familyFirst + def.familyCount;
}

std::optional<long long> ParseWhole(std::string_view text) {
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed, so "12 " fails. from_chars takes no leading '+', so "+5"
    // fails too.
    if (ec != std::errc() || p != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

std::optional<std::array<unsigned char, 4>> ParseAddress(std::string_view text) {
    std::array<unsigned char, 4> b{};
    for (int i = 0; i < 4; ++i) {
        size_t dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        auto part = ParseWhole(text.substr(0, dot));
        if (!part || *part < 0 || *part > 255 || dot > 3)
            return std::nullopt;
        // The first part lands in b[3]; DecodeStoredValue prints from b[3] down, so the text
        // round-trips.
        b[static_cast<size_t>(3 - i)] = static_cast<unsigned char>(*part);  // stored little-endian
        text = i < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return b;
}

// Keeps the 17-digit text as a fallback, since that precision always reads back the same double.
std::string FormatDouble(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    // Shortest text that reads back the same value.
    for (int precision = 1; precision < 17; ++precision) {
        char shortBuf[32];
        std::snprintf(shortBuf, sizeof shortBuf, "%.*g", precision, v);
        if (std::strtod(shortBuf, nullptr) == v)
            return shortBuf;
    }
    return buf;
}

// Supplies the "stored as" column of the reference table.
std::string EncodingName(KeyEncoding e) {
    switch (e) {
        case E::Int:
            return "decimal integer";
        case E::Address:
            return "IPv4 address, 4 bytes encoded with checksum";
        case E::Double:
            return "double, 8 bytes encoded with checksum";
        case E::String:
            return "text";
    }
    return "";
}

}  // namespace

std::span<const KeyDef> SettingIniKeys() {
    return kKeys;
}
std::span<const std::string_view> FixedSettingSections() {
    return kFixedSections;
}
std::span<const int> BoardBaudRates() {
    return kBaudRates;
}

const KeyDef* FindKeyDef(std::string_view section, std::string_view key) {
    // Any section not in kFixedSections is looked up under kGameSectionName, so "f1_2020.exe" with
    // "GAME_PORT" finds the game row.
    std::string_view wanted = IsFixedSection(section) ? section : kGameSectionName;
    for (const KeyDef& def : kKeys) {
        if (!SameName(def.section, wanted))
            continue;
        // A plain row needs an exact case-insensitive name match; a family row needs a numbered
        // member.
        if (def.familyCount == 0 ? SameName(def.name, key) : InFamily(def, key))
            return &def;
    }
    return nullptr;
}

std::string RangeText(const KeyDef& def) {
    switch (def.encoding) {
        case E::Int:
            // Identity with the table row singles out BOUDRATE. This works because FindKeyDef
            // returns a pointer into the static kKeys.
            if (&def == FindKeyDef(kCom, "BOUDRATE"))
                return "0, 250000 or 1000000";
            return def.ranged ? std::to_string(def.min) + "-" + std::to_string(def.max)
                              : "any integer";
        case E::Address:
            return "IPv4 address";
        case E::Double:
            return "any number";
        case E::String:
            return "text";
    }
    return "";
}

EncodeResult EncodePlainValue(const KeyDef& def, std::string_view key, std::string_view plain) {
    // Builds the refusal message, for example "PORT=300 is not valid: PORT takes 0-255 (...)",
    // with the key's meaning in the brackets.
    auto refuse = [&] {
        return EncodeResult{std::nullopt, std::string(key) + "=" + std::string(plain) +
                                              " is not valid: " + std::string(key) + " takes " +
                                              RangeText(def) + " (" + std::string(def.meaning) +
                                              ")"};
    };
    switch (def.encoding) {
        case E::Int: {
            auto v = ParseWhole(plain);
            // The 64-bit parse is limited to the 32-bit range first, then to the table range when
            // the row is ranged.
            if (!v || *v < INT32_MIN || *v > INT32_MAX)
                return refuse();
            if (def.ranged && (*v < def.min || *v > def.max))
                return refuse();
            // With a nonzero value, 250000 and 1000000 pass and 115200 is refused; 0 passes and
            // means the rate is chosen automatically.
            if (&def == FindKeyDef(kCom, "BOUDRATE") && *v != 0) {
                bool used = false;
                for (int rate : kBaudRates)
                    used = used || rate == *v;
                if (!used)
                    return refuse();
            }
            return {std::to_string(*v), {}};
        }
        case E::Address: {
            auto bytes = ParseAddress(plain);
            if (!bytes)
                return refuse();
            // The four address bytes, low byte first, go through EncodeStructValue.
            return {EncodeStructValue(bytes->data(), bytes->size()), {}};
        }
        case E::Double: {
            std::string text(plain);
            char* end = nullptr;
            double v = std::strtod(text.c_str(), &end);
            // v != v is true only for NaN, which is refused; the whole text must also be consumed,
            // so "1.5x" fails.
            if (text.empty() || end != text.c_str() + text.size() || v != v)
                return refuse();
            return {EncodeStructValue(&v, sizeof v), {}};
        }
        case E::String:
            // A line break would split the value across ini lines, so it is refused.
            if (plain.find_first_of("\r\n") != std::string_view::npos)
                return refuse();
            return {std::string(plain), {}};
    }
    return refuse();
}

std::optional<std::string> DecodeStoredValue(const KeyDef& def, std::string_view stored) {
    switch (def.encoding) {
        case E::Int:
            // Never fails: ParseProfileInt yields a number for any text.
            return std::to_string(ParseProfileInt(stored));
        case E::Address: {
            unsigned char b[4];
            if (!DecodeStructValue(stored, b, sizeof b))
                return std::nullopt;
            return std::to_string(b[3]) + "." + std::to_string(b[2]) + "." + std::to_string(b[1]) +
                   "." + std::to_string(b[0]);
        }
        case E::Double: {
            double v = 0;
            if (!DecodeStructValue(stored, &v, sizeof v))
                return std::nullopt;
            // Prints the shortest text that reads back as the stored double.
            return FormatDouble(v);
        }
        case E::String:
            return std::string(stored);
    }
    return std::nullopt;
}

std::string SettingsReferenceMarkdown() {
    std::string out =
        "# Setting.ini key reference\n\n"
        "Generated from the key table in `app/settings/src/setting_keys.cpp` by\n"
        "`rig-settings reference`; a test fails when this file and the table differ.\n"
        "Edit values with `rig-settings set SECTION.KEY=VALUE` (plain values; the tool writes\n"
        "the stored form). The last dot separates section and key, so\n"
        "`rig-settings set f1_2020.exe.GAME_PORT=20777` sets a per-game key.\n\n"
        "Per-game sections are named after the game's process (`" +
        std::string(kGameSectionName) +
        "` below). The table lists every key the program reads, so\n"
        "`rig-settings check` names any other key as one the program ignores.\n\n"
        "A family `NAME_N` stands for the keys `NAME_first` to `NAME_last`.\n";
    // section starts empty, so the first row always opens a heading, and each later change of
    // section opens another.
    std::string_view section;
    for (const KeyDef& k : kKeys) {
        if (k.section != section) {
            section = k.section;
            out += "\n## `[" + std::string(section) + "]`\n\n";
            out += "| key | meaning | unit | range | default | stored as |\n";
            out += "|---|---|---|---|---|---|\n";
        }
        std::string name(k.name);
        // For example, the PARK_ row is shown as "PARK_N (N = 1-8)".
        if (k.familyCount > 0)
            name += "N (N = " + std::to_string(k.familyFirst) + "-" +
                    std::to_string(k.familyFirst + k.familyCount - 1) + ")";
        out += "| `" + name + "` | " + std::string(k.meaning) + " | " + std::string(k.unit) +
               " | " + RangeText(k) + " | " + std::string(k.defaultText) + " | " +
               EncodingName(k.encoding) + " |\n";
    }
    return out;
}

}  // namespace settings
