/*
 * Maps each control identifier of the monitor dialog to its label, placeholder and value text.
 * Fields() gives the dialog the table it builds its grid from, in display order. FormatField is
 * then called once per control with the current block, and its switch picks both the source member
 * and the format. The table's format member is not read here, so changing it alone changes nothing
 * shown. An identifier in the table that is missing from the switch shows empty text.
 */
#include "monitor_fields.h"

#include <cstdio>

#include "platform/text.h"

namespace monitor {
namespace {

// Widens each byte to one char16_t, which keeps the text only because every string passed here is
// ASCII (digits, sign, point, spaces).
std::u16string Ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Plain decimal with no padding: -1 gives "-1" and 12 gives "12".
std::u16string Int(int value) {
    return Ascii(std::to_string(value));
}

// 1.5 gives "   1.50000", padded on the left to ten characters.
std::u16string Fixed(double value) {
    return Ascii(FormatFixed(value));
}

}  // namespace

const std::vector<FieldSpec>& Fields() {
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program. Each placeholder is distinct, so a field no block has reached yet can be told
    // apart.
    static const std::vector<FieldSpec> fields = {
        {1025, "LocalVel X", "1", FieldFormat::kFixed},
        {1026, "LocalVel Y", "2", FieldFormat::kFixed},
        {1029, "LocalVel Z", "3", FieldFormat::kFixed},
        {1003, "G X", "4", FieldFormat::kFixed},
        {1004, "G Y", "5", FieldFormat::kFixed},
        {1005, "G Z", "6", FieldFormat::kFixed},
        {1006, "Roll", "7", FieldFormat::kFixed},
        {1007, "Pitch", "8", FieldFormat::kFixed},
        {1008, "Yaw", "9", FieldFormat::kFixed},
        {1010, "Wheel Rotation FL", "10", FieldFormat::kFixed},
        {1011, "Wheel Rotation FR", "11", FieldFormat::kFixed},
        {1028, "Wheel Rotation RL", "12", FieldFormat::kFixed},
        {1030, "Wheel Rotation RR", "13", FieldFormat::kFixed},
        {1027, "スライド", "201", FieldFormat::kFixed},
        {1002, "速度", "101", FieldFormat::kFixed},
        {1001, "RPM", "102", FieldFormat::kFixed},
        {1024, "ギア", "103", FieldFormat::kInt},
        {1012, "ガソリン", "104", FieldFormat::kFixed},
        {1013, "油温", "105", FieldFormat::kFixed},
        {1014, "水温", "106", FieldFormat::kFixed},
        {1015, "ブースト", "107", FieldFormat::kFixed},
        {1016, "ラップ数", "108", FieldFormat::kInt},
        {1017, "ポジション", "109", FieldFormat::kInt},
        {1018, "現在のLAPタイム", "110", FieldFormat::kFixed},
        {1019, "現在のS1LAPタイム", "111", FieldFormat::kFixed},
        {1020, "現在のS2LAPタイム", "112", FieldFormat::kFixed},
        {1021, "ベストLAPタイム", "113", FieldFormat::kFixed},
        {1022, "ベストS1LAPタイム", "114", FieldFormat::kFixed},
        {1023, "ベストS2LAPタイム", "115", FieldFormat::kFixed},
        {1031, "識別名称", "116", FieldFormat::kText},
        {1032, "レブリミット", "117", FieldFormat::kFixed},
        {1033, "走行時間", "118", FieldFormat::kFixed},
    };
    return fields;
}

std::string FormatFixed(double value) {
    // Fixed notation of the largest double is 309 digits, a sign, the point and 5 decimals:
    // a game's huge or uninitialised value is shown whole, not cut to its leading digits.
    char text[320];
    // Ten is only the minimum width: -12345.678901 becomes "-12345.67890", twelve characters. The
    // largest double needs 316 characters plus the terminator, within the 320-byte buffer.
    std::snprintf(text, sizeof text, "%10.5lf", value);
    return text;
}

std::u16string FormatField(int controlId, const MonitorBlock& block) {
    // Motion fields come from the averaged body block, status fields from the vehicle status.
    const MotionBlock& m = block.bodyAverage;
    const VehicleStatus& s = block.status;
    switch (controlId) {
        case 1025:
            return Fixed(m.localVelX);
        case 1026:
            return Fixed(m.localVelY);
        case 1029:
            return Fixed(m.localVelZ);
        case 1003:
            return Fixed(m.gX);
        case 1004:
            return Fixed(m.gY);
        case 1005:
            return Fixed(m.gZ);
        case 1006:
            return Fixed(m.roll);
        case 1007:
            return Fixed(m.pitch);
        case 1008:
            return Fixed(m.yaw);
        case 1010:
            return Fixed(m.wheelRotFL);
        case 1011:
            return Fixed(m.wheelRotFR);
        case 1028:
            return Fixed(m.wheelRotRL);
        case 1030:
            return Fixed(m.wheelRotRR);
        // The slide amount is read from the effect part of the block, not from the averaged
        // motion.
        case 1027:
            return Fixed(block.effect.slideAmount);
        case 1002:
            return Fixed(s.speed);
        case 1001:
            return Fixed(s.rpm);
        // Gear, lap count and position are integers, so a reverse gear of -1 shows as "-1".
        case 1024:
            return Int(s.gear);
        case 1012:
            return Fixed(s.fuel);
        case 1013:
            return Fixed(s.oilTemp);
        case 1014:
            return Fixed(s.waterTemp);
        case 1015:
            return Fixed(s.boost);
        case 1016:
            return Int(s.lapCount);
        case 1017:
            return Int(s.position);
        case 1018:
            return Fixed(s.lapTime);
        case 1019:
            return Fixed(s.lapTimeS1);
        case 1020:
            return Fixed(s.lapTimeS2);
        case 1021:
            return Fixed(s.bestLapTime);
        case 1022:
            return Fixed(s.bestLapTimeS1);
        case 1023:
            return Fixed(s.bestLapTimeS2);
        // The name arrives from the game; it is bounded by its array even when unterminated.
        case 1031:
            return std::u16string(platform::FixedView(s.name));
        case 1032:
            return Fixed(s.revLimit);
        case 1033:
            return Fixed(s.runningTime);
        // Unknown identifiers give empty text rather than a placeholder.
        default:
            return {};
    }
}

}  // namespace monitor
