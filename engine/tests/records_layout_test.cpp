// Runtime check of the shared records against the layouts other modules and outside writers
// rely on. The headers already static_assert most of this; this test names the record and the
// field of every mismatch, so a layout change on a new compiler or target is easy to locate.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ormcs/records.h"

namespace {

// One row per checked member: the offset and size the compiler actually gives, next to the values
// the layout expects, with the record and field names kept as text for the failure message. For
// NESTED rows the offset is absolute within the outer record, so it can be compared directly with
// a table that counts from the start of that record.
struct FieldRow {
    const char* record;
    const char* field;
    std::size_t offset;
    std::size_t size;
    std::size_t expectedOffset;
    std::size_t expectedSize;
};

// A member of Rec. Expected values are written out as the documented layout gives them.
#define FIELD(Rec, member, off, size)                                        \
    FieldRow {                                                               \
#Rec, #member, offsetof(Rec, member), sizeof(Rec::member), off, size \
    }

// A member of a record nested in Rec; the offset is absolute within Rec.
#define NESTED(Rec, outer, Inner, member, off, size)                              \
    FieldRow {                                                                    \
#Rec, #outer "." #member, offsetof(Rec, outer) + offsetof(Inner, member), \
            sizeof(Inner::member), off, size                                      \
    }

// EXPECT rather than ASSERT, so one run reports every mismatching row, not just the first. Each
// message reads "Record.field offset" or "Record.field size".
void CheckRows(const std::vector<FieldRow>& rows) {
    for (const FieldRow& r : rows) {
        EXPECT_EQ(r.offset, r.expectedOffset) << r.record << "." << r.field << " offset";
        EXPECT_EQ(r.size, r.expectedSize) << r.record << "." << r.field << " size";
    }
}

// Whole-record sizes, including trailing padding. They must agree with the nested offsets below:
// PhysicsData is 616 = MotionBlock 360 + VehicleStatus 256, and status starts at 360.
TEST(RecordsLayout, RecordSizes) {
    struct SizeRow {
        const char* record;
        std::size_t size;
        std::size_t expected;
    };
// #Rec turns the record name into text, so a failure names the record and needs no separate label.
#define SIZE_ROW(Rec, n)     \
    SizeRow {                \
#Rec, sizeof(Rec), n \
    }
    // Several sizes are sums of the parts checked later. tagSETTING_DATA 1008 = 672 + 56 + 80 +
    // 120 + 80. tagUSER_MOTION_DATA 1632 = 128 + 1168 + 56 + 80 + 120 + 80. MonitorBlock 784 = 360
    // + 256 + 168. ActuatorSetting 1132 = 4 + 6 × 12 + 33 × 32. SlaveTable is 8 × 20 and
    // ControllerState is 8 × 8.
    const SizeRow rows[] = {
        SIZE_ROW(MotionBlock, 360),       SIZE_ROW(VehicleStatus, 256),
        SIZE_ROW(PhysicsData, 616),       SIZE_ROW(AxisCommand, 32),
        SIZE_ROW(AxisData, 256),          SIZE_ROW(GameSetting, 672),
        SIZE_ROW(BodySetting, 56),        SIZE_ROW(ChairSetting, 80),
        SIZE_ROW(BodyBaseSetting, 120),   SIZE_ROW(ShiftShockSetting, 80),
        SIZE_ROW(tagSETTING_DATA, 1008),  SIZE_ROW(tagUSER_MOTION_DATA, 1632),
        SIZE_ROW(VehicleInfo, 1168),      SIZE_ROW(ActuatorGeometry, 12),
        SIZE_ROW(ActuatorSlot, 32),       SIZE_ROW(ActuatorSetting, 1132),
        SIZE_ROW(ComSetting, 596),        SIZE_ROW(BoardInfo, 8),
        SIZE_ROW(ResponseRecord, 16),     SIZE_ROW(ActuatorMove, 12),
        SIZE_ROW(ActuatorTarget, 16),     SIZE_ROW(ControllerStateEntry, 8),
        SIZE_ROW(ControllerState, 64),    SIZE_ROW(SlaveStateEntry, 20),
        SIZE_ROW(SlaveTable, 160),        SIZE_ROW(BoardSearchEntry, 16),
        SIZE_ROW(EffectRecord, 168),      SIZE_ROW(MonitorBlock, 784),
        SIZE_ROW(InternalOutRecord, 848),
    };
#undef SIZE_ROW
    // Every row is checked even after a failure, so one run lists all records whose size moved.
    for (const SizeRow& r : rows) {
        EXPECT_EQ(r.size, r.expected) << "sizeof(" << r.record << ")";
    }
}

// motion sits at offset 0, so its nested offsets equal MotionBlock's own; status starts at 360.
// The four heave slots are 24 bytes apart, three doubles per corner. The 4-byte gear at 376 is
// followed by 4 bytes of padding, because waterTemp at 384 must be 8-aligned. lapCount and
// position share one 8-byte slot, so lapTime lands on 424 with no gap.
TEST(RecordsLayout, PhysicsData) {
    // The lone FIELD row for VehicleStatus checks the same gear against its own record: 376 − 360
    // = 16. AxisCommand has 1-byte flags at 0 and 20 followed by 3 padding bytes each, so speed
    // sits at 4 and period at 24.
    CheckRows({
        NESTED(PhysicsData, motion, MotionBlock, heaveFL, 0, 8),
        NESTED(PhysicsData, motion, MotionBlock, heaveFR, 24, 8),
        NESTED(PhysicsData, motion, MotionBlock, heaveRL, 48, 8),
        NESTED(PhysicsData, motion, MotionBlock, heaveRR, 72, 8),
        NESTED(PhysicsData, motion, MotionBlock, positionX, 136, 8),
        NESTED(PhysicsData, motion, MotionBlock, positionZ, 152, 8),
        NESTED(PhysicsData, motion, MotionBlock, sampleTime, 192, 8),
        NESTED(PhysicsData, motion, MotionBlock, turnIndicator, 200, 8),
        NESTED(PhysicsData, motion, MotionBlock, turnIntegrand, 208, 8),
        NESTED(PhysicsData, motion, MotionBlock, heading, 216, 8),
        NESTED(PhysicsData, motion, MotionBlock, throttle, 224, 8),
        NESTED(PhysicsData, motion, MotionBlock, brake, 232, 8),
        NESTED(PhysicsData, motion, MotionBlock, clutch, 240, 8),
        NESTED(PhysicsData, motion, MotionBlock, steer, 248, 8),
        NESTED(PhysicsData, motion, MotionBlock, localVelX, 256, 8),
        NESTED(PhysicsData, motion, MotionBlock, localVelY, 264, 8),
        NESTED(PhysicsData, motion, MotionBlock, localVelZ, 272, 8),
        NESTED(PhysicsData, motion, MotionBlock, gX, 280, 8),
        NESTED(PhysicsData, motion, MotionBlock, gY, 288, 8),
        NESTED(PhysicsData, motion, MotionBlock, gZ, 296, 8),
        NESTED(PhysicsData, motion, MotionBlock, roll, 304, 8),
        NESTED(PhysicsData, motion, MotionBlock, pitch, 312, 8),
        NESTED(PhysicsData, motion, MotionBlock, yaw, 320, 8),
        NESTED(PhysicsData, motion, MotionBlock, wheelRotFL, 328, 8),
        NESTED(PhysicsData, motion, MotionBlock, wheelRotFR, 336, 8),
        NESTED(PhysicsData, motion, MotionBlock, wheelRotRL, 344, 8),
        NESTED(PhysicsData, motion, MotionBlock, wheelRotRR, 352, 8),
        NESTED(PhysicsData, status, VehicleStatus, speed, 360, 8),
        NESTED(PhysicsData, status, VehicleStatus, rpm, 368, 8),
        NESTED(PhysicsData, status, VehicleStatus, gear, 376, 4),
        NESTED(PhysicsData, status, VehicleStatus, waterTemp, 384, 8),
        NESTED(PhysicsData, status, VehicleStatus, oilTemp, 392, 8),
        NESTED(PhysicsData, status, VehicleStatus, fuel, 400, 8),
        NESTED(PhysicsData, status, VehicleStatus, boost, 408, 8),
        NESTED(PhysicsData, status, VehicleStatus, lapCount, 416, 4),
        NESTED(PhysicsData, status, VehicleStatus, position, 420, 4),
        NESTED(PhysicsData, status, VehicleStatus, lapTime, 424, 8),
        NESTED(PhysicsData, status, VehicleStatus, lapTimeS1, 432, 8),
        NESTED(PhysicsData, status, VehicleStatus, lapTimeS2, 440, 8),
        NESTED(PhysicsData, status, VehicleStatus, bestLapTime, 448, 8),
        NESTED(PhysicsData, status, VehicleStatus, bestLapTimeS1, 456, 8),
        NESTED(PhysicsData, status, VehicleStatus, bestLapTimeS2, 464, 8),
        NESTED(PhysicsData, status, VehicleStatus, name, 472, 128),
        NESTED(PhysicsData, status, VehicleStatus, revLimit, 600, 8),
        NESTED(PhysicsData, status, VehicleStatus, runningTime, 608, 8),
        FIELD(VehicleStatus, gear, 16, 4),
        FIELD(AxisCommand, enabled, 0, 1),
        FIELD(AxisCommand, speed, 4, 4),
        FIELD(AxisCommand, accel, 8, 4),
        FIELD(AxisCommand, decel, 12, 4),
        FIELD(AxisCommand, target, 16, 4),
        FIELD(AxisCommand, vibration, 20, 1),
        FIELD(AxisCommand, period, 24, 4),
        FIELD(AxisCommand, amplitude, 28, 4),
        FIELD(AxisData, axis, 0, 256),
    });
}

// The engine reads the motion block as double[45]; every named and reserved slot must be one
// of those doubles, in order, with nothing in between.
TEST(RecordsLayout, MotionBlockIsFortyFiveDoubles) {
    // Filling the block from a plain double array proves the members sit on consecutive 8-byte
    // slots. A member at byte offset o must then read 1000 + o / 8.
    MotionBlock m{};
    double values[kMotionBlockDoubles];
    for (int i = 0; i < kMotionBlockDoubles; ++i) {
        // Each slot gets a distinct value that double holds exactly, so EXPECT_EQ can compare
        // exactly and a member read from a neighbouring slot shows up as a value off by one or
        // more.
        values[i] = 1000.0 + i;
    }
    // The copy covers the whole record only because sizeof(MotionBlock) is 360 = 45 × 8, as
    // RecordSizes checks.
    std::memcpy(&m, values, sizeof(values));
    EXPECT_EQ(m.heaveFL, 1000.0);
    EXPECT_EQ(m.heaveFR, 1003.0);
    // positionX is at byte 136, and 136 / 8 = 17, hence 1017. In the same way sampleTime is 192 /
    // 8 = 24, localVelX 256 / 8 = 32 and yaw 320 / 8 = 40.
    EXPECT_EQ(m.positionX, 1017.0);
    EXPECT_EQ(m.sampleTime, 1024.0);
    EXPECT_EQ(m.localVelX, 1032.0);
    EXPECT_EQ(m.yaw, 1040.0);
    // wheelRotRR at 352 is slot 44, the last of the 45, ending exactly at 360.
    EXPECT_EQ(m.wheelRotRR, 1044.0);
}

// The five parts of tagSETTING_DATA follow one another with no gaps: 672 + 56 = 728, + 80 = 808, +
// 120 = 928, + 80 = 1008. Padding inside the parts is part of the layout. BodySetting has 4 bytes
// before BODY_RATE_FR (20 to 24) and 4 bytes after BODY_EFFECT (52 to 56). BodyBaseSetting has 4
// bytes between 28 and 32. ShiftShockSetting has 4 bytes between 4 and 8. ChairSetting's ints end
// at 32, exactly where its doubles start.
TEST(RecordsLayout, SettingData) {
    // tagUSER_MOTION_DATA puts TITLE and a VehicleInfo where tagSETTING_DATA has its game part, so
    // the same four settings follow at 1296 = 128 + 1168, which is 624 bytes later than in
    // tagSETTING_DATA. The vehicle's own offsets shift by 128: gameTitle 520 becomes 648 and
    // vehicleName 1040 becomes 1168.
    CheckRows({
        FIELD(tagSETTING_DATA, game, 0, 672),
        FIELD(tagSETTING_DATA, body, 672, 56),
        FIELD(tagSETTING_DATA, chair, 728, 80),
        FIELD(tagSETTING_DATA, bodyBase, 808, 120),
        FIELD(tagSETTING_DATA, shiftShock, 928, 80),
        FIELD(GameSetting, GAME_USER, 0, 128),
        FIELD(GameSetting, GAME_PORT, 128, 4),
        FIELD(GameSetting, GAME_USE_PORT_S, 132, 4),
        FIELD(GameSetting, GAME_PORT_S, 136, 4),
        FIELD(GameSetting, GAME_DATA_BUFF_SIZE, 140, 4),
        FIELD(GameSetting, GAME_SAMPLING, 144, 4),
        FIELD(GameSetting, GAME_PW, 148, 520),
        FIELD(GameSetting, GAME_D_TIME, 668, 4),
        FIELD(BodySetting, BODY_MODE, 0, 4),
        FIELD(BodySetting, BODY_AMSD_SPEED, 4, 4),
        FIELD(BodySetting, BODY_AMSD_ACCEL, 8, 4),
        FIELD(BodySetting, BODY_AMSD_SLOWDOWN, 12, 4),
        FIELD(BodySetting, BODY_AVG, 16, 4),
        FIELD(BodySetting, BODY_RATE_FR, 24, 8),
        FIELD(BodySetting, BODY_RATE_FL, 32, 8),
        FIELD(BodySetting, BODY_RATE_UD, 40, 8),
        FIELD(BodySetting, BODY_EFFECT, 48, 4),
        FIELD(ChairSetting, CHAIR_MODE, 0, 4),
        FIELD(ChairSetting, CHAIR_AMSD_SPEED, 4, 4),
        FIELD(ChairSetting, CHAIR_AMSD_ACCEL, 8, 4),
        FIELD(ChairSetting, CHAIR_AMSD_SLOWDOWN, 12, 4),
        FIELD(ChairSetting, CHAIR_AMSD2_SPEED, 16, 4),
        FIELD(ChairSetting, CHAIR_AMSD2_ACCEL, 20, 4),
        FIELD(ChairSetting, CHAIR_AMSD2_SLOWDOWN, 24, 4),
        FIELD(ChairSetting, CHAIR_AVG, 28, 4),
        FIELD(ChairSetting, CHAIR_RATE_FB, 32, 8),
        FIELD(ChairSetting, CHAIR_RATE_RL, 40, 8),
        FIELD(ChairSetting, CHAIR_RATE_R_R, 48, 8),
        FIELD(ChairSetting, CHAIR_RATE_R_F, 56, 8),
        FIELD(ChairSetting, CHAIR_SLIDE_S, 64, 8),
        FIELD(ChairSetting, seatEffect, 72, 4),
        FIELD(BodyBaseSetting, BODYBASE_MODE, 0, 4),
        FIELD(BodyBaseSetting, BODYBASE_F_AMSD_SPEED, 4, 4),
        FIELD(BodyBaseSetting, BODYBASE_F_AMSD_ACCEL, 8, 4),
        FIELD(BodyBaseSetting, BODYBASE_F_AMSD_SLOWDOWN, 12, 4),
        FIELD(BodyBaseSetting, BODYBASE_R_AMSD_SPEED, 16, 4),
        FIELD(BodyBaseSetting, BODYBASE_R_AMSD_ACCEL, 20, 4),
        FIELD(BodyBaseSetting, BODYBASE_R_AMSD_SLOWDOWN, 24, 4),
        FIELD(BodyBaseSetting, BODYBASE_OVER_F, 32, 8),
        FIELD(BodyBaseSetting, BODYBASE_OVER_R, 40, 8),
        FIELD(BodyBaseSetting, BODYBASE_REAR_MODOSHI, 48, 8),
        FIELD(BodyBaseSetting, BODYBASE_REAR_ZERO, 56, 8),
        FIELD(BodyBaseSetting, BODYBASE_FRONT_MODOSHI, 64, 8),
        FIELD(BodyBaseSetting, BODYBASE_FRONT_ZERO, 72, 8),
        FIELD(BodyBaseSetting, BODYBASE_MULTI_4, 80, 8),
        FIELD(BodyBaseSetting, BODYBASE_MULTI_5, 88, 8),
        FIELD(BodyBaseSetting, BODYBASE_MULTI_7, 96, 8),
        FIELD(BodyBaseSetting, BODYBASE_MULTI_8, 104, 8),
        FIELD(BodyBaseSetting, BODYBASE_MULTI_9, 112, 8),
        FIELD(ShiftShockSetting, SHIFTSHOCK_VALID, 0, 4),
        FIELD(ShiftShockSetting, SHIFTSHOCK_RATE, 8, 48),
        FIELD(ShiftShockSetting, SHIFTSHOCK_TIMER, 56, 24),
        FIELD(tagUSER_MOTION_DATA, TITLE, 0, 128),
        NESTED(tagUSER_MOTION_DATA, vehicle, VehicleInfo, gameKey, 128, 520),
        NESTED(tagUSER_MOTION_DATA, vehicle, VehicleInfo, gameTitle, 648, 520),
        NESTED(tagUSER_MOTION_DATA, vehicle, VehicleInfo, vehicleName, 1168, 128),
        FIELD(tagUSER_MOTION_DATA, body, 1296, 56),
        FIELD(tagUSER_MOTION_DATA, chair, 1352, 80),
        FIELD(tagUSER_MOTION_DATA, bodyBase, 1432, 120),
        FIELD(tagUSER_MOTION_DATA, shiftShock, 1552, 80),
        FIELD(VehicleInfo, gameKey, 0, 520),
        FIELD(VehicleInfo, gameTitle, 520, 520),
        FIELD(VehicleInfo, vehicleName, 1040, 128),
    });
}

// Gear g's rate and timer: SHIFTSHOCK_RATE_g at 8g, SHIFTSHOCK_TIMER_g at 52 + 4g.
TEST(RecordsLayout, ShiftShockPerGearOffsets) {
    // Gear g counts from 1 and indexes element g − 1. The rate is 8 + 8(g − 1) = 8g, and the timer
    // is 56 + 4(g − 1) = 52 + 4g. For g = 1 that gives 8 and 56; for g = 6 it gives 48 (ending at
    // 56) and 76 (ending at 80, the record size).
    ShiftShockSetting s{};
    // Byte pointers, so subtracting addresses gives offsets in bytes rather than in elements.
    const auto* base = reinterpret_cast<const unsigned char*>(&s);
    for (int g = 1; g <= kShiftShockGears; ++g) {
        const auto rateAt = reinterpret_cast<const unsigned char*>(&s.SHIFTSHOCK_RATE[g - 1]);
        const auto timerAt = reinterpret_cast<const unsigned char*>(&s.SHIFTSHOCK_TIMER[g - 1]);
        EXPECT_EQ(rateAt - base, 8 * g) << "SHIFTSHOCK_RATE_" << g;
        EXPECT_EQ(timerAt - base, 52 + 4 * g) << "SHIFTSHOCK_TIMER_" << g;
    }
}

// ActuatorSetting holds only 4-byte members, so it has no padding and its 1132 bytes need not be a
// multiple of 8. geometry is 72 = 6 × 12 bytes and slot is 1056 = 33 × 32 bytes. In ComSetting the
// 1-byte PORT is followed by 3 padding bytes. reserved24 fills 24 to 32 so UDP_PORT stays at 32.
// INTERNALOUT_INTERVAL ends at 596, the record size.
TEST(RecordsLayout, ActuatorAndComSetting) {
    CheckRows({
        FIELD(ActuatorSetting, OM, 0, 4),
        FIELD(ActuatorSetting, geometry, 4, 72),
        FIELD(ActuatorSetting, slot, 76, 1056),
        FIELD(ActuatorGeometry, OMD_FTREAD, 0, 4),
        FIELD(ActuatorGeometry, OMD_RTREAD, 4, 4),
        FIELD(ActuatorGeometry, OMD_WBASE, 8, 4),
        FIELD(ActuatorSlot, INF_AXISNO, 0, 4),
        FIELD(ActuatorSlot, INF_CENTER, 4, 4),
        FIELD(ActuatorSlot, INF_STROKE, 8, 4),
        FIELD(ActuatorSlot, INF_TOMOVE, 12, 4),
        FIELD(ActuatorSlot, INF_DATA1, 16, 4),
        FIELD(ActuatorSlot, INF_DATA2, 20, 4),
        FIELD(ActuatorSlot, INF_REVERSE, 24, 4),
        FIELD(ActuatorSlot, INF_TYPE, 28, 4),
        FIELD(ComSetting, TYPE, 0, 4),
        FIELD(ComSetting, BOUDRATE, 4, 4),
        FIELD(ComSetting, PORT, 8, 1),
        FIELD(ComSetting, TCP_AUTO_SEARCH, 12, 4),
        FIELD(ComSetting, TCP_IP, 16, 4),
        FIELD(ComSetting, TCP_PORT, 20, 4),
        FIELD(ComSetting, reserved24, 24, 8),
        FIELD(ComSetting, UDP_PORT, 32, 4),
        FIELD(ComSetting, ECAT_AUTO_SEARCH, 36, 4),
        FIELD(ComSetting, ECAT_DEVICE_NAME, 40, 520),
        FIELD(ComSetting, ECAT_CHECK_SLAVE, 560, 4),
        FIELD(ComSetting, ECAT_SLAVE_CNT, 564, 4),
        FIELD(ComSetting, ECAT_SAFE_MODE, 568, 4),
        FIELD(ComSetting, MNET_LINE_NO, 572, 4),
        FIELD(ComSetting, MNET_CHECK_SLAVE, 576, 4),
        FIELD(ComSetting, MNET_SLAVE_CNT, 580, 4),
        FIELD(ComSetting, INTERNALOUT_USE, 584, 4),
        FIELD(ComSetting, INTERNALOUT_PORT, 588, 4),
        FIELD(ComSetting, INTERNALOUT_INTERVAL, 592, 4),
    });
}

// Geometry of type k at 4 + 12k; slot j at 76 + 32j, its eight values in key order.
TEST(RecordsLayout, ActuatorIndexedOffsets) {
    ActuatorSetting a{};
    const auto* base = reinterpret_cast<const unsigned char*>(&a);
    // Turns the address of any member, however deeply nested, into its byte offset from the start
    // of the record.
    auto at = [base](const void* p) { return static_cast<const unsigned char*>(p) - base; };
    for (int k = 0; k < kActuatorGeometryCount; ++k) {
        // Geometry entry k starts at 4 + 12k, with its three 4-byte values at +0, +4 and +8. For k
        // = 5 that gives 64, 68 and 72, ending at 76, where the slots begin.
        EXPECT_EQ(at(&a.geometry[k].OMD_FTREAD), 4 + 12 * k) << "OMD_FTREAD_" << k;
        EXPECT_EQ(at(&a.geometry[k].OMD_RTREAD), 8 + 12 * k) << "OMD_RTREAD_" << k;
        EXPECT_EQ(at(&a.geometry[k].OMD_WBASE), 12 + 12 * k) << "OMD_WBASE_" << k;
    }
    for (int j = 0; j < kActuatorSlotCount; ++j) {
        // Slot j starts at 76 + 32j, and INF_TYPE is its last value at +28. For j = 1 that gives
        // 108 and 136.
        EXPECT_EQ(at(&a.slot[j].INF_AXISNO), 76 + 32 * j) << "INF_AXISNO_" << j;
        EXPECT_EQ(at(&a.slot[j].INF_TYPE), 76 + 32 * j + 28) << "INF_TYPE_" << j;
    }
    // The last slot starts at 76 + 32 × (count − 1). With the 33 slots that 1056 bytes hold, that
    // is 1100, and 1100 + 32 = 1132, so no trailing padding follows it.
    EXPECT_EQ(at(&a.slot[kActuatorSlotCount - 1]) + 32, 1132) << "last slot ends the record";
}

// BoardInfo's 3-byte version leaves 1 padding byte at the end of its 8, and ResponseRecord's
// leaves 1 at the end of its 16. ActuatorTarget's 1-byte vibration is followed by 3 padding bytes.
// ControllerState is 8 entries of 8 bytes and SlaveTable 8 entries of 20. BoardSearchEntry embeds
// a whole BoardInfo at 4, so its version bytes sit at 8 and tcpPort follows at 12.
TEST(RecordsLayout, BoardRecords) {
    CheckRows({
        FIELD(BoardInfo, valid, 0, 4),
        FIELD(BoardInfo, version, 4, 3),
        FIELD(ResponseRecord, ack, 0, 4),
        FIELD(ResponseRecord, nak, 4, 4),
        FIELD(ResponseRecord, versionValid, 8, 4),
        FIELD(ResponseRecord, version, 12, 3),
        FIELD(ActuatorMove, speed, 0, 4),
        FIELD(ActuatorMove, accel, 4, 4),
        FIELD(ActuatorMove, decel, 8, 4),
        FIELD(ActuatorTarget, position, 0, 4),
        FIELD(ActuatorTarget, vibration, 4, 1),
        FIELD(ActuatorTarget, period, 8, 4),
        FIELD(ActuatorTarget, amplitude, 12, 4),
        FIELD(ControllerStateEntry, present, 0, 4),
        FIELD(ControllerStateEntry, target, 4, 4),
        FIELD(ControllerState, axis, 0, 64),
        FIELD(SlaveStateEntry, present, 0, 4),
        FIELD(SlaveStateEntry, state, 4, 4),
        FIELD(SlaveStateEntry, flagC, 8, 4),
        FIELD(SlaveStateEntry, flagB, 12, 4),
        FIELD(SlaveStateEntry, flagD, 16, 4),
        FIELD(SlaveTable, slave, 0, 160),
        FIELD(BoardSearchEntry, ipv4, 0, 4),
        NESTED(BoardSearchEntry, board, BoardInfo, valid, 4, 4),
        NESTED(BoardSearchEntry, board, BoardInfo, version, 8, 3),
        FIELD(BoardSearchEntry, tcpPort, 12, 4),
    });
}

// EffectRecord has four doubles, then a 132-byte lockVibration ending at 164, then 4 bytes of
// padding up to 168. MonitorBlock puts a 360-byte bodyAverage, the size of a MotionBlock, before
// status, so effect starts at 616 and slideAmountCopy is at 616 + 16 = 632.
TEST(RecordsLayout, EffectAndMonitorBlock) {
    CheckRows({
        FIELD(EffectRecord, slideAmount, 0, 8),
        FIELD(EffectRecord, slipAngle, 8, 8),
        FIELD(EffectRecord, slideAmountCopy, 16, 8),
        FIELD(EffectRecord, slipAngleCopy, 24, 8),
        FIELD(EffectRecord, lockVibration, 32, 132),
        FIELD(MonitorBlock, bodyAverage, 0, 360),
        FIELD(MonitorBlock, status, 360, 256),
        FIELD(MonitorBlock, effect, 616, 168),
        NESTED(MonitorBlock, effect, EffectRecord, slideAmountCopy, 632, 8),
    });
}

// state (64 bytes) and slaves (160 bytes) fill 0 to 224. motionValid takes 224 to 228, and 4
// padding bytes follow so the double-aligned motion starts at 232. status starts at 232 + 360 =
// 592 and ends at 848. The nested rows are MotionBlock offsets plus 232 (positionX 136 becomes
// 368, localVelX 256 becomes 488) or VehicleStatus offsets plus 592 (rpm 8 becomes 600, gear 16
// becomes 608).
TEST(RecordsLayout, InternalOutRecord) {
    CheckRows({
        FIELD(InternalOutRecord, state, 0, 64),
        FIELD(InternalOutRecord, slaves, 64, 160),
        FIELD(InternalOutRecord, motionValid, 224, 4),
        FIELD(InternalOutRecord, motion, 232, 360),
        FIELD(InternalOutRecord, status, 592, 256),
        // The absolute offsets the frame's field table names.
        NESTED(InternalOutRecord, motion, MotionBlock, positionX, 368, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, reserved144, 376, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, positionZ, 384, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, reserved160, 392, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, reserved168, 400, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, reserved176, 408, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, reserved184, 416, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, localVelX, 488, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, localVelY, 496, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, localVelZ, 504, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, gX, 512, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, gY, 520, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, gZ, 528, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, roll, 536, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, pitch, 544, 8),
        NESTED(InternalOutRecord, motion, MotionBlock, yaw, 552, 8),
        NESTED(InternalOutRecord, status, VehicleStatus, rpm, 600, 8),
        NESTED(InternalOutRecord, status, VehicleStatus, gear, 608, 4),
    });
}

// Slave entry i starts at 64 + 20i and its state is the second int32 of the entry.
TEST(RecordsLayout, InternalOutIndexedEntries) {
    // For i = 7 the state is at 64 + 140 + 4 = 208, and that entry ends at 224, where motionValid
    // begins.
    InternalOutRecord r{};
    const auto* base = reinterpret_cast<const unsigned char*>(&r);
    auto at = [base](const void* p) { return static_cast<const unsigned char*>(p) - base; };
    for (int i = 0; i < kSlaveTableEntries; ++i) {
        EXPECT_EQ(at(&r.slaves.slave[i].state), 64 + 20 * i + 4) << "slave " << i << " state";
    }
    for (int k = 0; k < kControllerStateEntries; ++k) {
        // state is at offset 0 and each entry is 8 bytes, so target is at 8k + 4. The message
        // numbers axes from 1.
        EXPECT_EQ(at(&r.state.axis[k].target), 8 * k + 4) << "axis " << (k + 1) << " target";
    }
}

// A sample copied byte for byte from a little-endian writer reads back the same values: the
// host hands records across modules by pointer, never field by field.
TEST(RecordsLayout, ByteImageOfASample) {
    // The image starts all zero, and values are placed only at PhysicsData's absolute offsets from
    // the table above: speed at 360, gear at 376, name at 472.
    unsigned char image[sizeof(PhysicsData)] = {};
    const std::int32_t gear = -1;
    const double speed = 123.5;
    const char16_t name[] = u"GT-R";
    std::memcpy(image + 376, &gear, sizeof(gear));
    std::memcpy(image + 360, &speed, sizeof(speed));
    // sizeof(name) covers the four characters plus the terminating zero, 10 bytes, so the string
    // read back ends where it should.
    std::memcpy(image + 472, name, sizeof(name));
    PhysicsData pd;
    // pd is left uninitialised on purpose: the copy overwrites all of its bytes, so nothing in it
    // can hide an offset error.
    std::memcpy(&pd, image, sizeof(pd));
    EXPECT_EQ(pd.status.gear, -1);
    EXPECT_EQ(pd.status.speed, 123.5);
    EXPECT_EQ(std::u16string(pd.status.name), u"GT-R");
    // Nothing was written at offset 0, so the first motion slot must read the image's zero.
    EXPECT_EQ(pd.motion.heaveFL, 0.0);
}

#undef FIELD
#undef NESTED

}  // namespace
