/*
 * Loads and saves the motion setting groups (body, chair, body base, shift shock) and the whole
 * per-game and per-vehicle records on top of the base file's int, string and structure calls. Each
 * of the first three groups is described by one constant table of key names and member pointers,
 * which ReadKeys and WriteKeys walk in order, sending int fields to the int calls and double
 * fields to the structure calls. Loads start from defaults and overwrite only the fields whose
 * keys read back, so a missing or malformed key keeps its default. The record-level Save methods
 * run all their writes inside one WriteBatch, so the file is replaced once at Commit and left
 * untouched when any write fails. BuildPath has to succeed before Load or Save, since it sets the
 * file they use.
 */
#include "settings/ini_file_motion.h"

#include "settings/setting_paths.h"

#include <platform/text.h>

#include <bit>
#include <cstdint>
#include <string>

namespace settings {

/// One key of a motion group: its name and the group's int or double field that holds it. One
/// table per group serves both loading and saving, so the two can never list different keys or
/// orders.
template <class Group>
struct MotionKey {
    const char16_t* name;
    // IntKey and DoubleKey each set exactly one of these two member pointers and leave the other
    // null; ReadKeys and WriteKeys take the int path whenever intField is non-null.
    std::int32_t Group::*intField;
    double Group::*doubleField;
};

template <class Group>
constexpr MotionKey<Group> IntKey(const char16_t* name, std::int32_t Group::*field) {
    return {name, field, nullptr};
}

template <class Group>
constexpr MotionKey<Group> DoubleKey(const char16_t* name, double Group::*field) {
    return {name, nullptr, field};
}

namespace {

// Doubles are stored as their bytes in memory order (little-endian IEEE 754), the form existing
// settings files hold; reading them as stored needs a little-endian machine.
static_assert(std::endian::native == std::endian::little, "structure values assume little-endian");

// Builds a 1-based key name: callers pass g + 1, so prefix u"SHIFTSHOCK_RATE_" with 3 gives
// u"SHIFTSHOCK_RATE_3".
std::u16string Indexed(const char16_t* prefix, int i) {
    return prefix + platform::Utf8ToUtf16(std::to_string(i));
}

// Table order is both the read order and the write order; a key added here is loaded and saved
// without further changes.
constexpr MotionKey<BodySetting> kBodyKeys[] = {
    IntKey(u"BODY_MODE", &BodySetting::BODY_MODE),
    IntKey(u"BODY_AMSD_SPEED", &BodySetting::BODY_AMSD_SPEED),
    IntKey(u"BODY_AMSD_ACCEL", &BodySetting::BODY_AMSD_ACCEL),
    IntKey(u"BODY_AMSD_SLOWDOWN", &BodySetting::BODY_AMSD_SLOWDOWN),
    IntKey(u"BODY_AVG", &BodySetting::BODY_AVG),
    DoubleKey(u"BODY_RATE_FR", &BodySetting::BODY_RATE_FR),
    DoubleKey(u"BODY_RATE_FL", &BodySetting::BODY_RATE_FL),
    DoubleKey(u"BODY_RATE_UD", &BodySetting::BODY_RATE_UD),
    IntKey(u"BODY_EFFECT", &BodySetting::BODY_EFFECT),
};

constexpr MotionKey<ChairSetting> kChairKeys[] = {
    IntKey(u"CHAIR_MODE", &ChairSetting::CHAIR_MODE),
    IntKey(u"CHAIR_AMSD_SPEED", &ChairSetting::CHAIR_AMSD_SPEED),
    IntKey(u"CHAIR_AMSD_ACCEL", &ChairSetting::CHAIR_AMSD_ACCEL),
    IntKey(u"CHAIR_AMSD_SLOWDOWN", &ChairSetting::CHAIR_AMSD_SLOWDOWN),
    IntKey(u"CHAIR_AMSD2_SPEED", &ChairSetting::CHAIR_AMSD2_SPEED),
    IntKey(u"CHAIR_AMSD2_ACCEL", &ChairSetting::CHAIR_AMSD2_ACCEL),
    IntKey(u"CHAIR_AMSD2_SLOWDOWN", &ChairSetting::CHAIR_AMSD2_SLOWDOWN),
    IntKey(u"CHAIR_AVG", &ChairSetting::CHAIR_AVG),
    DoubleKey(u"CHAIR_RATE_FB", &ChairSetting::CHAIR_RATE_FB),
    DoubleKey(u"CHAIR_RATE_RL", &ChairSetting::CHAIR_RATE_RL),
    DoubleKey(u"CHAIR_RATE_R_R", &ChairSetting::CHAIR_RATE_R_R),
    DoubleKey(u"CHAIR_RATE_R_F", &ChairSetting::CHAIR_RATE_R_F),
    DoubleKey(u"CHAIR_SLIDE_S", &ChairSetting::CHAIR_SLIDE_S),
};

constexpr MotionKey<BodyBaseSetting> kBodyBaseKeys[] = {
    IntKey(u"BODYBASE_MODE", &BodyBaseSetting::BODYBASE_MODE),
    IntKey(u"BODYBASE_F_AMSD_SPEED", &BodyBaseSetting::BODYBASE_F_AMSD_SPEED),
    IntKey(u"BODYBASE_F_AMSD_ACCEL", &BodyBaseSetting::BODYBASE_F_AMSD_ACCEL),
    IntKey(u"BODYBASE_F_AMSD_SLOWDOWN", &BodyBaseSetting::BODYBASE_F_AMSD_SLOWDOWN),
    IntKey(u"BODYBASE_R_AMSD_SPEED", &BodyBaseSetting::BODYBASE_R_AMSD_SPEED),
    IntKey(u"BODYBASE_R_AMSD_ACCEL", &BodyBaseSetting::BODYBASE_R_AMSD_ACCEL),
    IntKey(u"BODYBASE_R_AMSD_SLOWDOWN", &BodyBaseSetting::BODYBASE_R_AMSD_SLOWDOWN),
    DoubleKey(u"BODYBASE_OVER_F", &BodyBaseSetting::BODYBASE_OVER_F),
    DoubleKey(u"BODYBASE_OVER_R", &BodyBaseSetting::BODYBASE_OVER_R),
    DoubleKey(u"BODYBASE_REAR_MODOSHI", &BodyBaseSetting::BODYBASE_REAR_MODOSHI),
    DoubleKey(u"BODYBASE_REAR_ZERO", &BodyBaseSetting::BODYBASE_REAR_ZERO),
    DoubleKey(u"BODYBASE_FRONT_MODOSHI", &BodyBaseSetting::BODYBASE_FRONT_MODOSHI),
    DoubleKey(u"BODYBASE_FRONT_ZERO", &BodyBaseSetting::BODYBASE_FRONT_ZERO),
    DoubleKey(u"BODYBASE_MULTI_4", &BodyBaseSetting::BODYBASE_MULTI_4),
    DoubleKey(u"BODYBASE_MULTI_5", &BodyBaseSetting::BODYBASE_MULTI_5),
    DoubleKey(u"BODYBASE_MULTI_7", &BodyBaseSetting::BODYBASE_MULTI_7),
    DoubleKey(u"BODYBASE_MULTI_8", &BodyBaseSetting::BODYBASE_MULTI_8),
    DoubleKey(u"BODYBASE_MULTI_9", &BodyBaseSetting::BODYBASE_MULTI_9),
};

}  // namespace

// ReadStruct accepts only exactly 18 hex digits for a double (8 bytes plus one checksum byte), so
// a missing key, wrong length or bad checksum leaves the field as it was.
void CIniFileMotion::ReadDoubleOr(const char16_t* section, const char16_t* key, double& field) {
    double v = 0;
    if (ReadStruct(section, key, &v, sizeof v))
        field = v;
}

// Writes the double's 8 bytes as 16 hex digits plus 2 for the byte sum; outside a batch, each call
// rewrites the file.
int CIniFileMotion::WriteDouble(const char16_t* section, const char16_t* key, double value) {
    return WriteStruct(section, key, &value, sizeof value);
}

// Fields whose keys cannot be read keep whatever `out` already holds, which the Load methods set
// to the defaults beforehand.
template <class Group, size_t N>
void CIniFileMotion::ReadKeys(const char16_t* section, const MotionKey<Group> (&keys)[N],
                              Group& out) {
    for (const auto& key : keys) {
        if (key.intField != nullptr)
            ReadIntOr(section, key.name, out.*key.intField);
        else
            ReadDoubleOr(section, key.name, out.*key.doubleField);
    }
}

// Stops at the first failed write and returns 0. Outside a batch the keys before it are already on
// disk; inside Save's batch, skipping Commit lets the batch drop them all.
template <class Group, size_t N>
int CIniFileMotion::WriteKeys(const char16_t* section, const MotionKey<Group> (&keys)[N],
                              const Group& group) {
    for (const auto& key : keys) {
        const int ok = key.intField != nullptr
                           ? WriteInt(section, key.name, group.*key.intField)
                           : WriteDouble(section, key.name, group.*key.doubleField);
        if (!ok)
            return 0;
    }
    return 1;
}

// Returns 1 even when no key of the group is present; the defaults then pass through unchanged.
int CIniFileMotion::LoadBody(const char16_t* section, BodySetting* out,
                             const BodySetting* defaults) {
    if (section == nullptr || out == nullptr || defaults == nullptr)
        return 0;
    *out = *defaults;
    ReadKeys(section, kBodyKeys, *out);
    return 1;
}

int CIniFileMotion::LoadChair(const char16_t* section, ChairSetting* out,
                              const ChairSetting* defaults) {
    if (section == nullptr || out == nullptr || defaults == nullptr)
        return 0;
    *out = *defaults;
    ReadKeys(section, kChairKeys, *out);
    return 1;
}

int CIniFileMotion::LoadBodyBase(const char16_t* section, BodyBaseSetting* out,
                                 const BodyBaseSetting* defaults) {
    if (section == nullptr || out == nullptr || defaults == nullptr)
        return 0;
    *out = *defaults;
    ReadKeys(section, kBodyBaseKeys, *out);
    return 1;
}

// Takes no defaults: the group starts value-initialised, so the timers default to 0, the rates to
// 1.0 and the flag to 0.
int CIniFileMotion::LoadShiftShock(const char16_t* section, ShiftShockSetting* out) {
    if (section == nullptr || out == nullptr)
        return 0;
    ShiftShockSetting s{};
    int valid = 0;
    // ReadInt fails on an absent or empty value, and non-numeric text parses to 0, so only a
    // nonzero number such as "5" gives 1.
    s.SHIFTSHOCK_VALID = (ReadInt(section, u"SHIFTSHOCK_VALID", 0, &valid) && valid != 0) ? 1 : 0;
    for (int g = 0; g < kShiftShockGears; ++g) {
        s.SHIFTSHOCK_RATE[g] = 1.0;
        ReadDoubleOr(section, Indexed(u"SHIFTSHOCK_RATE_", g + 1).c_str(), s.SHIFTSHOCK_RATE[g]);
    }
    for (int g = 0; g < kShiftShockGears; ++g) {
        ReadIntOr(section, Indexed(u"SHIFTSHOCK_TIMER_", g + 1).c_str(), s.SHIFTSHOCK_TIMER[g]);
    }
    *out = s;
    return 1;
}

int CIniFileMotion::SaveBody(const char16_t* section, const BodySetting& g) {
    return WriteKeys(section, kBodyKeys, g);
}

int CIniFileMotion::SaveChair(const char16_t* section, const ChairSetting& g) {
    return WriteKeys(section, kChairKeys, g);
}

int CIniFileMotion::SaveBodyBase(const char16_t* section, const BodyBaseSetting& g) {
    return WriteKeys(section, kBodyBaseKeys, g);
}

// Writes the keys in the same order LoadShiftShock reads them and stops at the first failure.
int CIniFileMotion::SaveShiftShock(const char16_t* section, const ShiftShockSetting& g) {
    if (!WriteInt(section, u"SHIFTSHOCK_VALID", g.SHIFTSHOCK_VALID))
        return 0;
    for (int i = 0; i < kShiftShockGears; ++i) {
        if (!WriteDouble(section, Indexed(u"SHIFTSHOCK_RATE_", i + 1).c_str(),
                         g.SHIFTSHOCK_RATE[i])) {
            return 0;
        }
    }
    for (int i = 0; i < kShiftShockGears; ++i) {
        if (!WriteInt(section, Indexed(u"SHIFTSHOCK_TIMER_", i + 1).c_str(),
                      g.SHIFTSHOCK_TIMER[i])) {
            return 0;
        }
    }
    return 1;
}

// ---- per-game records -----------------------------------------------------------------------

int CIniFileSetting::BuildPath(const std::filesystem::path& folder) {
    std::u16string path;
    // When the path cannot be built, the file keeps its previous path; SetPath itself returns 0
    // and clears the path if the result is longer than kMaxIniPath.
    if (!BuildUserSettingPath(kSettingFileName, path, folder))
        return 0;
    return SetPath(std::u16string_view(path));
}

namespace {

/// Reads a string key into a fixed field with the given default, cut to `keep` characters.
template <size_t N>
void ReadFixed(CIniFileBase& file, const char16_t* section, const char16_t* key,
               std::u16string_view def, char16_t (&field)[N], size_t keep) {
    std::u16string d(def);
    char16_t buffer[N] = {};
    // One slot is kept for the terminator: keep 31 with N 64 gives size 32, so at most 31
    // characters are copied, fewer if ReadString backs off a cut surrogate pair.
    size_t size = keep + 1 < N ? keep + 1 : N;
    file.ReadString(section, key, d.c_str(), buffer, size);
    platform::CopyToFixed(field, platform::FixedView(buffer));
}

}  // namespace

int CIniFileSetting::Load(const char16_t* section, tagSETTING_DATA* out,
                          const tagSETTING_DATA* defaults) {
    if (section == nullptr || out == nullptr || defaults == nullptr)
        return 0;
    const tagSETTING_DATA def = *defaults;  // `out` may alias `defaults`
    tagSETTING_DATA r = def;
    // The default for each text field is the defaults' own text, used whenever the key is absent.
    ReadFixed(*this, section, u"GAME_USER", platform::FixedView(def.game.GAME_USER),
              r.game.GAME_USER, kSettingTextKeptChars);
    ReadIntOr(section, u"GAME_PORT", r.game.GAME_PORT);
    ReadIntOr(section, u"GAME_USE_PORT_S", r.game.GAME_USE_PORT_S);
    ReadIntOr(section, u"GAME_PORT_S", r.game.GAME_PORT_S);
    ReadIntOr(section, u"GAME_DATA_BUFF_SIZE", r.game.GAME_DATA_BUFF_SIZE);
    ReadIntOr(section, u"GAME_SAMPLING", r.game.GAME_SAMPLING);
    ReadFixed(*this, section, u"GAME_PW", platform::FixedView(def.game.GAME_PW), r.game.GAME_PW,
              kSettingTextKeptChars);
    // Read as a signed int and cast back: a stored "4294967295" wraps in ParseProfileInt to -1 and
    // returns here as 4294967295, matching Save's cast of this field to int.
    int dtime = 0;
    if (ReadInt(section, u"GAME_D_TIME", 0, &dtime)) {
        r.game.GAME_D_TIME = static_cast<std::uint32_t>(dtime);
    }
    // LoadShiftShock takes no defaults, so the shift-shock group of `defaults` never reaches the
    // result.
    LoadBody(section, &r.body, &def.body);
    LoadChair(section, &r.chair, &def.chair);
    LoadBodyBase(section, &r.bodyBase, &def.bodyBase);
    LoadShiftShock(section, &r.shiftShock);
    *out = r;
    return 1;
}

int CIniFileSetting::Save(const char16_t* section, const tagSETTING_DATA& r) {
    if (section == nullptr)
        return 0;
    // The batch holds the settings lock for the whole save and refreshes once; each write below
    // then changes only the in-memory document.
    WriteBatch batch(*this);
    std::u16string user(platform::FixedView(r.game.GAME_USER));
    std::u16string pw(platform::FixedView(r.game.GAME_PW));
    // && stops at the first failed write, so no later key is attempted.
    bool ok = WriteString(section, u"GAME_USER", user.c_str()) &&
              WriteInt(section, u"GAME_PORT", r.game.GAME_PORT) &&
              WriteInt(section, u"GAME_USE_PORT_S", r.game.GAME_USE_PORT_S) &&
              WriteInt(section, u"GAME_PORT_S", r.game.GAME_PORT_S) &&
              WriteInt(section, u"GAME_DATA_BUFF_SIZE", r.game.GAME_DATA_BUFF_SIZE) &&
              WriteInt(section, u"GAME_SAMPLING", r.game.GAME_SAMPLING) &&
              WriteString(section, u"GAME_PW", pw.c_str()) &&
              WriteInt(section, u"GAME_D_TIME", static_cast<int>(r.game.GAME_D_TIME)) &&
              SaveBody(section, r.body) && SaveChair(section, r.chair) &&
              SaveBodyBase(section, r.bodyBase) && SaveShiftShock(section, r.shiftShock);
    // Commit flushes once; on failure the batch destructor discards the unsaved changes and marks
    // the state unknown, so the next read loads the file from disk again.
    return ok ? batch.Commit() : 0;
}

// ---- user motions ---------------------------------------------------------------------------

int CIniFileSettingByVehicle::BuildPath(const std::filesystem::path& folder) {
    std::u16string path;
    if (!BuildUserSettingPath(kUserMotionFileName, path, folder))
        return 0;
    return SetPath(std::u16string_view(path));
}

int CIniFileSettingByVehicle::Load(const char16_t* section, tagUSER_MOTION_DATA* out,
                                   const tagUSER_MOTION_DATA* defaults) {
    if (section == nullptr || out == nullptr || defaults == nullptr)
        return 0;
    // Unlike CIniFileSetting::Load, an absent section (or an unreadable file) returns 0 and leaves
    // `out` untouched instead of filling in defaults.
    if (!HasSection(section))
        return 0;
    const tagUSER_MOTION_DATA def = *defaults;
    tagUSER_MOTION_DATA r = def;
    ReadFixed(*this, section, u"TITLE", platform::FixedView(def.TITLE), r.TITLE,
              kSettingTextKeptChars);
    // The two process keys are kept to kSettingKeyKeptChars, while the title and identity keys use
    // kSettingTextKeptChars.
    ReadFixed(*this, section, u"ID_PROCESS", platform::FixedView(def.vehicle.gameKey),
              r.vehicle.gameKey, kSettingKeyKeptChars);
    ReadFixed(*this, section, u"ID_PROCESS_ALIAS", platform::FixedView(def.vehicle.gameTitle),
              r.vehicle.gameTitle, kSettingKeyKeptChars);
    ReadFixed(*this, section, u"ID_IDENT", platform::FixedView(def.vehicle.vehicleName),
              r.vehicle.vehicleName, kSettingTextKeptChars);
    LoadBody(section, &r.body, &def.body);
    LoadChair(section, &r.chair, &def.chair);
    LoadBodyBase(section, &r.bodyBase, &def.bodyBase);
    LoadShiftShock(section, &r.shiftShock);
    *out = r;
    return 1;
}

int CIniFileSettingByVehicle::Save(const char16_t* section, const tagUSER_MOTION_DATA& e) {
    if (section == nullptr)
        return 0;
    // Same pattern as CIniFileSetting::Save: one batch, writes that stop at the first failure, and
    // one Commit.
    WriteBatch batch(*this);
    std::u16string title(platform::FixedView(e.TITLE));
    std::u16string process(platform::FixedView(e.vehicle.gameKey));
    std::u16string alias(platform::FixedView(e.vehicle.gameTitle));
    std::u16string ident(platform::FixedView(e.vehicle.vehicleName));
    bool ok = WriteString(section, u"TITLE", title.c_str()) &&
              WriteString(section, u"ID_PROCESS", process.c_str()) &&
              WriteString(section, u"ID_PROCESS_ALIAS", alias.c_str()) &&
              WriteString(section, u"ID_IDENT", ident.c_str()) && SaveBody(section, e.body) &&
              SaveChair(section, e.chair) && SaveBodyBase(section, e.bodyBase) &&
              SaveShiftShock(section, e.shiftShock);
    return ok ? batch.Commit() : 0;
}

}  // namespace settings
