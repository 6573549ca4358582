#include "settings/ini_file_motion.h"

#include "settings/setting_paths.h"

#include <platform/text.h>

#include <bit>
#include <string>

namespace settings {
namespace {

// Doubles are stored as their bytes in memory order, as the 32-bit x86 original wrote them.
static_assert(std::endian::native == std::endian::little, "structure values assume little-endian");

std::u16string Indexed(const char16_t* prefix, int i) {
    return prefix + platform::Utf8ToUtf16(std::to_string(i));
}

}  // namespace

void CIniFileMotion::ReadDoubleOr(const char16_t* section, const char16_t* key, double& field) {
    double v = 0;
    if (ReadStruct(section, key, &v, sizeof v))
        field = v;
}

int CIniFileMotion::WriteDouble(const char16_t* section, const char16_t* key, double value) {
    return WriteStruct(section, key, &value, sizeof value);
}

int CIniFileMotion::LoadBody(const char16_t* section, BodySetting* out,
                             const BodySetting* defaults) {
    if (section == nullptr || out == nullptr || defaults == nullptr)
        return 0;
    *out = *defaults;
    ReadIntOr(section, u"BODY_MODE", out->BODY_MODE);
    ReadIntOr(section, u"BODY_AMSD_SPEED", out->BODY_AMSD_SPEED);
    ReadIntOr(section, u"BODY_AMSD_ACCEL", out->BODY_AMSD_ACCEL);
    ReadIntOr(section, u"BODY_AMSD_SLOWDOWN", out->BODY_AMSD_SLOWDOWN);
    ReadIntOr(section, u"BODY_AVG", out->BODY_AVG);
    ReadDoubleOr(section, u"BODY_RATE_FR", out->BODY_RATE_FR);
    ReadDoubleOr(section, u"BODY_RATE_FL", out->BODY_RATE_FL);
    ReadDoubleOr(section, u"BODY_RATE_UD", out->BODY_RATE_UD);
    ReadIntOr(section, u"BODY_EFFECT", out->BODY_EFFECT);
    return 1;
}

int CIniFileMotion::LoadChair(const char16_t* section, ChairSetting* out,
                              const ChairSetting* defaults) {
    if (section == nullptr || out == nullptr || defaults == nullptr)
        return 0;
    *out = *defaults;
    ReadIntOr(section, u"CHAIR_MODE", out->CHAIR_MODE);
    ReadIntOr(section, u"CHAIR_AMSD_SPEED", out->CHAIR_AMSD_SPEED);
    ReadIntOr(section, u"CHAIR_AMSD_ACCEL", out->CHAIR_AMSD_ACCEL);
    ReadIntOr(section, u"CHAIR_AMSD_SLOWDOWN", out->CHAIR_AMSD_SLOWDOWN);
    ReadIntOr(section, u"CHAIR_AMSD2_SPEED", out->CHAIR_AMSD2_SPEED);
    ReadIntOr(section, u"CHAIR_AMSD2_ACCEL", out->CHAIR_AMSD2_ACCEL);
    ReadIntOr(section, u"CHAIR_AMSD2_SLOWDOWN", out->CHAIR_AMSD2_SLOWDOWN);
    ReadIntOr(section, u"CHAIR_AVG", out->CHAIR_AVG);
    ReadDoubleOr(section, u"CHAIR_RATE_FB", out->CHAIR_RATE_FB);
    ReadDoubleOr(section, u"CHAIR_RATE_RL", out->CHAIR_RATE_RL);
    ReadDoubleOr(section, u"CHAIR_RATE_R_R", out->CHAIR_RATE_R_R);
    ReadDoubleOr(section, u"CHAIR_RATE_R_F", out->CHAIR_RATE_R_F);
    ReadDoubleOr(section, u"CHAIR_SLIDE_S", out->CHAIR_SLIDE_S);
    return 1;
}

int CIniFileMotion::LoadBodyBase(const char16_t* section, BodyBaseSetting* out,
                                 const BodyBaseSetting* defaults) {
    if (section == nullptr || out == nullptr || defaults == nullptr)
        return 0;
    *out = *defaults;
    ReadIntOr(section, u"BODYBASE_MODE", out->BODYBASE_MODE);
    ReadIntOr(section, u"BODYBASE_F_AMSD_SPEED", out->BODYBASE_F_AMSD_SPEED);
    ReadIntOr(section, u"BODYBASE_F_AMSD_ACCEL", out->BODYBASE_F_AMSD_ACCEL);
    ReadIntOr(section, u"BODYBASE_F_AMSD_SLOWDOWN", out->BODYBASE_F_AMSD_SLOWDOWN);
    ReadIntOr(section, u"BODYBASE_R_AMSD_SPEED", out->BODYBASE_R_AMSD_SPEED);
    ReadIntOr(section, u"BODYBASE_R_AMSD_ACCEL", out->BODYBASE_R_AMSD_ACCEL);
    ReadIntOr(section, u"BODYBASE_R_AMSD_SLOWDOWN", out->BODYBASE_R_AMSD_SLOWDOWN);
    ReadDoubleOr(section, u"BODYBASE_OVER_F", out->BODYBASE_OVER_F);
    ReadDoubleOr(section, u"BODYBASE_OVER_R", out->BODYBASE_OVER_R);
    ReadDoubleOr(section, u"BODYBASE_REAR_MODOSHI", out->BODYBASE_REAR_MODOSHI);
    ReadDoubleOr(section, u"BODYBASE_REAR_ZERO", out->BODYBASE_REAR_ZERO);
    ReadDoubleOr(section, u"BODYBASE_FRONT_MODOSHI", out->BODYBASE_FRONT_MODOSHI);
    ReadDoubleOr(section, u"BODYBASE_FRONT_ZERO", out->BODYBASE_FRONT_ZERO);
    ReadDoubleOr(section, u"BODYBASE_MULTI_4", out->BODYBASE_MULTI_4);
    ReadDoubleOr(section, u"BODYBASE_MULTI_5", out->BODYBASE_MULTI_5);
    ReadDoubleOr(section, u"BODYBASE_MULTI_7", out->BODYBASE_MULTI_7);
    ReadDoubleOr(section, u"BODYBASE_MULTI_8", out->BODYBASE_MULTI_8);
    ReadDoubleOr(section, u"BODYBASE_MULTI_9", out->BODYBASE_MULTI_9);
    return 1;
}

int CIniFileMotion::LoadShiftShock(const char16_t* section, ShiftShockSetting* out) {
    if (section == nullptr || out == nullptr)
        return 0;
    ShiftShockSetting s{};
    int valid = 0;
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
    return WriteInt(section, u"BODY_MODE", g.BODY_MODE) &&
           WriteInt(section, u"BODY_AMSD_SPEED", g.BODY_AMSD_SPEED) &&
           WriteInt(section, u"BODY_AMSD_ACCEL", g.BODY_AMSD_ACCEL) &&
           WriteInt(section, u"BODY_AMSD_SLOWDOWN", g.BODY_AMSD_SLOWDOWN) &&
           WriteInt(section, u"BODY_AVG", g.BODY_AVG) &&
           WriteDouble(section, u"BODY_RATE_FR", g.BODY_RATE_FR) &&
           WriteDouble(section, u"BODY_RATE_FL", g.BODY_RATE_FL) &&
           WriteDouble(section, u"BODY_RATE_UD", g.BODY_RATE_UD) &&
           WriteInt(section, u"BODY_EFFECT", g.BODY_EFFECT);
}

int CIniFileMotion::SaveChair(const char16_t* section, const ChairSetting& g) {
    return WriteInt(section, u"CHAIR_MODE", g.CHAIR_MODE) &&
           WriteInt(section, u"CHAIR_AMSD_SPEED", g.CHAIR_AMSD_SPEED) &&
           WriteInt(section, u"CHAIR_AMSD_ACCEL", g.CHAIR_AMSD_ACCEL) &&
           WriteInt(section, u"CHAIR_AMSD_SLOWDOWN", g.CHAIR_AMSD_SLOWDOWN) &&
           WriteInt(section, u"CHAIR_AMSD2_SPEED", g.CHAIR_AMSD2_SPEED) &&
           WriteInt(section, u"CHAIR_AMSD2_ACCEL", g.CHAIR_AMSD2_ACCEL) &&
           WriteInt(section, u"CHAIR_AMSD2_SLOWDOWN", g.CHAIR_AMSD2_SLOWDOWN) &&
           WriteInt(section, u"CHAIR_AVG", g.CHAIR_AVG) &&
           WriteDouble(section, u"CHAIR_RATE_FB", g.CHAIR_RATE_FB) &&
           WriteDouble(section, u"CHAIR_RATE_RL", g.CHAIR_RATE_RL) &&
           WriteDouble(section, u"CHAIR_RATE_R_R", g.CHAIR_RATE_R_R) &&
           WriteDouble(section, u"CHAIR_RATE_R_F", g.CHAIR_RATE_R_F) &&
           WriteDouble(section, u"CHAIR_SLIDE_S", g.CHAIR_SLIDE_S);
}

int CIniFileMotion::SaveBodyBase(const char16_t* section, const BodyBaseSetting& g) {
    return WriteInt(section, u"BODYBASE_MODE", g.BODYBASE_MODE) &&
           WriteInt(section, u"BODYBASE_F_AMSD_SPEED", g.BODYBASE_F_AMSD_SPEED) &&
           WriteInt(section, u"BODYBASE_F_AMSD_ACCEL", g.BODYBASE_F_AMSD_ACCEL) &&
           WriteInt(section, u"BODYBASE_F_AMSD_SLOWDOWN", g.BODYBASE_F_AMSD_SLOWDOWN) &&
           WriteInt(section, u"BODYBASE_R_AMSD_SPEED", g.BODYBASE_R_AMSD_SPEED) &&
           WriteInt(section, u"BODYBASE_R_AMSD_ACCEL", g.BODYBASE_R_AMSD_ACCEL) &&
           WriteInt(section, u"BODYBASE_R_AMSD_SLOWDOWN", g.BODYBASE_R_AMSD_SLOWDOWN) &&
           WriteDouble(section, u"BODYBASE_OVER_F", g.BODYBASE_OVER_F) &&
           WriteDouble(section, u"BODYBASE_OVER_R", g.BODYBASE_OVER_R) &&
           WriteDouble(section, u"BODYBASE_REAR_MODOSHI", g.BODYBASE_REAR_MODOSHI) &&
           WriteDouble(section, u"BODYBASE_REAR_ZERO", g.BODYBASE_REAR_ZERO) &&
           WriteDouble(section, u"BODYBASE_FRONT_MODOSHI", g.BODYBASE_FRONT_MODOSHI) &&
           WriteDouble(section, u"BODYBASE_FRONT_ZERO", g.BODYBASE_FRONT_ZERO) &&
           WriteDouble(section, u"BODYBASE_MULTI_4", g.BODYBASE_MULTI_4) &&
           WriteDouble(section, u"BODYBASE_MULTI_5", g.BODYBASE_MULTI_5) &&
           WriteDouble(section, u"BODYBASE_MULTI_7", g.BODYBASE_MULTI_7) &&
           WriteDouble(section, u"BODYBASE_MULTI_8", g.BODYBASE_MULTI_8) &&
           WriteDouble(section, u"BODYBASE_MULTI_9", g.BODYBASE_MULTI_9);
}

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
    ReadFixed(*this, section, u"GAME_USER", platform::FixedView(def.game.GAME_USER),
              r.game.GAME_USER, kSettingTextKeptChars);
    ReadIntOr(section, u"GAME_PORT", r.game.GAME_PORT);
    ReadIntOr(section, u"GAME_USE_PORT_S", r.game.GAME_USE_PORT_S);
    ReadIntOr(section, u"GAME_PORT_S", r.game.GAME_PORT_S);
    ReadIntOr(section, u"GAME_DATA_BUFF_SIZE", r.game.GAME_DATA_BUFF_SIZE);
    ReadIntOr(section, u"GAME_SAMPLING", r.game.GAME_SAMPLING);
    ReadFixed(*this, section, u"GAME_PW", platform::FixedView(def.game.GAME_PW), r.game.GAME_PW,
              kSettingTextKeptChars);
    int dtime = 0;
    if (ReadInt(section, u"GAME_D_TIME", 0, &dtime)) {
        r.game.GAME_D_TIME = static_cast<std::uint32_t>(dtime);
    }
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
    WriteBatch batch(*this);
    std::u16string user(platform::FixedView(r.game.GAME_USER));
    std::u16string pw(platform::FixedView(r.game.GAME_PW));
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
    if (!HasSection(section))
        return 0;
    const tagUSER_MOTION_DATA def = *defaults;
    tagUSER_MOTION_DATA r = def;
    ReadFixed(*this, section, u"TITLE", platform::FixedView(def.TITLE), r.TITLE,
              kSettingTextKeptChars);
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
