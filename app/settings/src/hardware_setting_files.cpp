/*
 * Reads and writes the communication and actuator sections of the per-user Setting.ini, each
 * through its own file class. Both Load methods copy the built-in defaults first and then read
 * each key into the field that holds its default. Both Save methods put their writes into one
 * WriteBatch and call Commit only after every write returned true. The actuator keys are numbered
 * families such as INF_CENTER_3, driven by tables of member pointers so that one pair of loops
 * covers every family, and the TCP address is stored as four bytes in a fixed byte order.
 */
#include "settings/hardware_setting_files.h"

#include "settings/setting_paths.h"

#include <platform/text.h>

#include <array>
#include <string>

namespace settings {
namespace {

// Appends the decimal index to the key prefix, so prefix u"INF_STROKE_" and i 12 give
// u"INF_STROKE_12". The digits go through UTF-8 because std::to_string yields narrow text.
std::u16string Indexed(const char16_t* prefix, int i) {
    return prefix + platform::Utf8ToUtf16(std::to_string(i));
}

/// The slot families in their file order, with the member each one fills.
struct SlotFamily {
    const char16_t* prefix;
    // The ActuatorSlot field this family fills, applied as slot.*member so that Load and Save
    // handle all eight families with the same nested loops.
    std::int32_t ActuatorSlot::*member;
};
// The array order is the order in which Load reads and Save writes the slot families.
constexpr std::array<SlotFamily, 8> kSlotFamilies{{
    {u"INF_AXISNO_", &ActuatorSlot::INF_AXISNO},
    {u"INF_CENTER_", &ActuatorSlot::INF_CENTER},
    {u"INF_STROKE_", &ActuatorSlot::INF_STROKE},
    {u"INF_TOMOVE_", &ActuatorSlot::INF_TOMOVE},
    {u"INF_DATA1_", &ActuatorSlot::INF_DATA1},
    {u"INF_DATA2_", &ActuatorSlot::INF_DATA2},
    {u"INF_REVERSE_", &ActuatorSlot::INF_REVERSE},
    {u"INF_TYPE_", &ActuatorSlot::INF_TYPE},
}};

struct GeometryFamily {
    const char16_t* prefix;
    std::int32_t ActuatorGeometry::*member;
};
// Each family is numbered over the geometry indices, for example OMD_WBASE_3.
constexpr std::array<GeometryFamily, 3> kGeometryFamilies{{
    {u"OMD_FTREAD_", &ActuatorGeometry::OMD_FTREAD},
    {u"OMD_RTREAD_", &ActuatorGeometry::OMD_RTREAD},
    {u"OMD_WBASE_", &ActuatorGeometry::OMD_WBASE},
}};

/// The IPv4 address is stored as the 4 bytes of the number in memory order (little-endian),
/// whatever the host's byte order.
std::array<unsigned char, 4> IpBytes(std::uint32_t ip) {
    // Lowest byte first, so the default 0x7F000001 becomes {0x01, 0x00, 0x00, 0x7F}. Load
    // reassembles the bytes in the same order, so a save and a reload give the same number.
    return {static_cast<unsigned char>(ip), static_cast<unsigned char>(ip >> 8),
            static_cast<unsigned char>(ip >> 16), static_cast<unsigned char>(ip >> 24)};
}

}  // namespace

// The starting values that Load copies before it reads any key of the section.
ComSetting DefaultComSetting() {
    ComSetting c{};
    c.TYPE = kComTypeSerial;
    // 0 selects the automatic rate, which SerialBaudOrder turns into 250000 first and then
    // 1000000.
    c.BOUDRATE = 0;
    c.PORT = 0;
    c.TCP_AUTO_SEARCH = 1;
    c.TCP_IP = 0x7F000001;  // 127.0.0.1
    c.TCP_PORT = 60177;
    c.UDP_PORT = 60177;
    c.ECAT_AUTO_SEARCH = 1;
    c.ECAT_CHECK_SLAVE = 0;
    c.ECAT_SLAVE_CNT = 0;
    c.ECAT_SAFE_MODE = 1;
    c.MNET_LINE_NO = 1;
    c.MNET_CHECK_SLAVE = 0;
    c.MNET_SLAVE_CNT = 0;
    c.INTERNALOUT_USE = 0;
    c.INTERNALOUT_PORT = 56780;
    c.INTERNALOUT_INTERVAL = 5;
    return c;
}

ActuatorSetting DefaultActuatorSetting() {
    // Value-initialised, so fields the loop below skips stay zero, such as INF_TOMOVE to
    // INF_REVERSE of slots 0 and 28.
    ActuatorSetting a{};
    a.OM = kActuatorType7Axis;
    // Index 0 is all zero. Each row fills the members of ActuatorGeometry in their declaration
    // order.
    const ActuatorGeometry geometry[kActuatorGeometryCount] = {{0, 0, 0},        {710, 800, 1000},
                                                               {710, 800, 1000}, {810, 810, 1040},
                                                               {710, 800, 980},  {710, 800, 980}};
    for (int k = 0; k < kActuatorGeometryCount; ++k)
        a.geometry[k] = geometry[k];

    // Axis, centre and stroke per slot; slots 0 and 28 are all zero apart from INF_TYPE.
    struct Row {
        int axis, center, stroke;
    };
    const Row rows[kActuatorSlotCount] = {
        {0, 0, 0},                                                               // 0
        {1, 2500, 5000},   {2, 2500, 5000},   {3, 2500, 5000}, {4, 2500, 5000},  // 1-4
        {5, 1800, 10000},  {6, 1800, 10000},                                     // 5-6
        {1, 2500, 5000},   {2, 2500, 5000},   {3, 2500, 5000}, {4, 2500, 5000},  // 7-10
        {5, 1800, 10000},  {6, 1800, 10000},                                     // 11-12
        {7, 5000, 10000},  {8, 5000, 10000},                                     // 13-14
        {1, 2500, 5000},   {2, 2500, 5000},   {3, 2500, 5000}, {4, 2500, 5000},  // 15-18
        {0, 2500, 5000},   {0, 2500, 5000},                                      // 19-20
        {0, 5000, 10000},                                                        // 21
        {1, 2500, 5000},   {2, 2500, 5000},   {3, 2500, 5000}, {4, 2500, 5000},  // 22-25
        {5, 1800, 10000},  {6, 1800, 10000},                                     // 26-27
        {0, 0, 0},                                                               // 28
        {7, 10000, 20000}, {8, 10000, 20000},                                    // 29-30
        {1, 5000, 10000},  {2, 5000, 10000},                                     // 31-32
    };
    for (int j = 0; j < kActuatorSlotCount; ++j) {
        ActuatorSlot& s = a.slot[j];
        s.INF_AXISNO = rows[j].axis;
        s.INF_CENTER = rows[j].center;
        s.INF_STROKE = rows[j].stroke;
        // INF_TYPE is the slot's own number, so the zeroed slots 0 and 28 still get types 0 and
        // 28.
        s.INF_TYPE = j;
        if (j != 0 && j != 28) {
            s.INF_TOMOVE = 0;
            s.INF_DATA1 = 160;
            s.INF_DATA2 = 140;
            s.INF_REVERSE = 0;
        }
    }
    return a;
}

// ---- communication --------------------------------------------------------------------------

int CIniFileComSetting::BuildPath(const std::filesystem::path& folder) {
    // Points this object at Setting.ini in the per-user folder, or in `folder` when that is not
    // empty. Returns 0 when the path cannot be built, otherwise what SetPath returns.
    std::u16string path;
    if (!BuildUserSettingPath(kSettingFileName, path, folder))
        return 0;
    return SetPath(std::u16string_view(path));
}

int CIniFileComSetting::Load(ComSetting* out) {
    if (out == nullptr)
        return 0;
    // Filled in a local copy that is copied to *out only at the end, after every read.
    ComSetting c = DefaultComSetting();
    const char16_t* s = kComSettingSection;
    ReadIntOr(s, u"TYPE", c.TYPE);
    ReadIntOr(s, u"BOUDRATE", c.BOUDRATE);
    int port = 0;
    // Only the low eight bits of PORT are kept for the one-byte field, so 300 becomes 44. When the
    // read fails the default 0 stays.
    if (ReadInt(s, u"PORT", 0, &port))
        c.PORT = static_cast<std::uint8_t>(port & 0xFF);
    ReadIntOr(s, u"TCP_AUTO_SEARCH", c.TCP_AUTO_SEARCH);
    unsigned char ip[4];
    // TCP_IP is a four-byte encoded structure. When the read fails the default address stays.
    if (ReadStruct(s, u"TCP_IP", ip, sizeof ip)) {
        c.TCP_IP = static_cast<std::uint32_t>(ip[0]) | static_cast<std::uint32_t>(ip[1]) << 8 |
                   static_cast<std::uint32_t>(ip[2]) << 16 |
                   static_cast<std::uint32_t>(ip[3]) << 24;
    }
    ReadIntOr(s, u"TCP_PORT", c.TCP_PORT);
    ReadIntOr(s, u"UDP_PORT", c.UDP_PORT);
    ReadIntOr(s, u"ECAT_AUTO_SEARCH", c.ECAT_AUTO_SEARCH);
    // Zero-filled buffer of the field's size, read with an empty default text before it is copied
    // into the fixed-size field.
    char16_t name[kEcatDeviceNameChars] = {};
    ReadString(s, u"ECAT_DEVICE_NAME", u"", name, kEcatDeviceNameChars);
    platform::CopyToFixed(c.ECAT_DEVICE_NAME, platform::FixedView(name));
    ReadIntOr(s, u"ECAT_CHECK_SLAVE", c.ECAT_CHECK_SLAVE);
    ReadIntOr(s, u"ECAT_SLAVE_CNT", c.ECAT_SLAVE_CNT);
    ReadIntOr(s, u"ECAT_SAFE_MODE", c.ECAT_SAFE_MODE);
    ReadIntOr(s, u"MNET_LINE_NO", c.MNET_LINE_NO);
    ReadIntOr(s, u"MNET_CHECK_SLAVE", c.MNET_CHECK_SLAVE);
    ReadIntOr(s, u"MNET_SLAVE_CNT", c.MNET_SLAVE_CNT);
    int use = 0;
    // Any nonzero value is stored as 1, for example 5 becomes 1. A failed read gives 0.
    c.INTERNALOUT_USE = (ReadInt(s, u"INTERNALOUT_USE", 0, &use) && use != 0) ? 1 : 0;
    ReadIntOr(s, u"INTERNALOUT_PORT", c.INTERNALOUT_PORT);
    ReadIntOr(s, u"INTERNALOUT_INTERVAL", c.INTERNALOUT_INTERVAL);
    *out = c;
    return 1;
}

int CIniFileComSetting::Save(const ComSetting& c) {
    const char16_t* s = kComSettingSection;
    // The writes below go into this batch. Commit is called only when all of them returned true,
    // and its result becomes the method's result.
    WriteBatch batch(*this);
    std::array<unsigned char, 4> ip = IpBytes(c.TCP_IP);
    std::u16string device(platform::FixedView(c.ECAT_DEVICE_NAME));
    // && stops at the first write that fails, so later keys are not attempted and the method
    // returns 0.
    bool ok = WriteInt(s, u"TYPE", c.TYPE) && WriteInt(s, u"PORT", c.PORT) &&
              WriteInt(s, u"TCP_AUTO_SEARCH", c.TCP_AUTO_SEARCH) &&
              WriteStruct(s, u"TCP_IP", ip.data(), ip.size()) &&
              WriteInt(s, u"TCP_PORT", c.TCP_PORT) &&
              WriteInt(s, u"ECAT_AUTO_SEARCH", c.ECAT_AUTO_SEARCH) &&
              WriteInt(s, u"ECAT_CHECK_SLAVE", c.ECAT_CHECK_SLAVE) &&
              WriteInt(s, u"ECAT_SAFE_MODE", c.ECAT_SAFE_MODE) &&
              WriteInt(s, u"ECAT_SLAVE_CNT", c.ECAT_SLAVE_CNT) &&
              WriteString(s, u"ECAT_DEVICE_NAME", device.c_str()) &&
              WriteInt(s, u"MNET_LINE_NO", c.MNET_LINE_NO) &&
              WriteInt(s, u"MNET_CHECK_SLAVE", c.MNET_CHECK_SLAVE) &&
              WriteInt(s, u"MNET_SLAVE_CNT", c.MNET_SLAVE_CNT);
    return ok ? batch.Commit() : 0;
}

// ---- actuators ------------------------------------------------------------------------------

int CIniFileActuatorSetting::BuildPath(const std::filesystem::path& folder) {
    // The same file as the communication settings, since both sections live in Setting.ini.
    std::u16string path;
    if (!BuildUserSettingPath(kSettingFileName, path, folder))
        return 0;
    return SetPath(std::u16string_view(path));
}

int CIniFileActuatorSetting::Load(ActuatorSetting* out) {
    if (out == nullptr)
        return 0;
    // Defaults first. Each ReadIntOr below reads into the field that already holds its default.
    ActuatorSetting a = DefaultActuatorSetting();
    const char16_t* s = kActuatorSettingSection;
    ReadIntOr(s, u"OM", a.OM);
    // Geometry families are read first (OMD_FTREAD_0, OMD_FTREAD_1, ...), then the slot families
    // over every slot index.
    for (const auto& f : kGeometryFamilies) {
        for (int k = 0; k < kActuatorGeometryCount; ++k) {
            ReadIntOr(s, Indexed(f.prefix, k).c_str(), a.geometry[k].*f.member);
        }
    }
    for (const auto& f : kSlotFamilies) {
        for (int j = 0; j < kActuatorSlotCount; ++j) {
            ReadIntOr(s, Indexed(f.prefix, j).c_str(), a.slot[j].*f.member);
        }
    }
    *out = a;
    return 1;
}

int CIniFileActuatorSetting::Save(const ActuatorSetting& a) {
    const char16_t* s = kActuatorSettingSection;
    WriteBatch batch(*this);
    // Any failed write returns 0 before Commit is reached.
    if (!WriteInt(s, u"OM", a.OM))
        return 0;
    for (const auto& f : kGeometryFamilies) {
        for (int k = 0; k < kActuatorGeometryCount; ++k) {
            if (!WriteInt(s, Indexed(f.prefix, k).c_str(), a.geometry[k].*f.member))
                return 0;
        }
    }
    for (const auto& f : kSlotFamilies) {
        for (int j = 0; j < kActuatorSlotCount; ++j) {
            if (!WriteInt(s, Indexed(f.prefix, j).c_str(), a.slot[j].*f.member))
                return 0;
        }
    }
    return batch.Commit();
}

}  // namespace settings
