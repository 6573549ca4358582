/// @file gt_motion_record.h
/// @brief The record the GT driver hands to its motion library for every converted packet.
///
/// 70 slots of 8 bytes: doubles, except the two ints at 184 and 188. The layout is fixed because
/// the record crosses into the separately built motion library by pointer; slots that carry a
/// value copied from the packet are named after the packet offset it comes from.
#pragma once

#include <cstddef>
#include <cstdint>

/// Size of the record in bytes.
inline constexpr std::size_t kGtMotionRecordBytes = 560;

struct GtMotionRecord {
    double localVelocity[3];      ///< 0: velocity in the car's frame: -x, -y, z (m/s)
    double localAcceleration[3];  ///< 24: acceleration in the car's frame: -x, -y, z (m/s^2)
    double roll;                  ///< 48: rad
    double pitch;                 ///< 56: rad
    double yaw;                   ///< 64: rad
    double packetA4[4];           ///< 72: packet floats 0xA4-0xB0
    double packetB4Doubled[4];    ///< 104: packet floats 0xB4-0xC0, times 2
    double packet3C;              ///< 136: packet float 0x3C
    double packet5C;              ///< 144: packet float 0x5C
    double unused152;             ///< 152: never written, 0
    double packet58;              ///< 160: packet float 0x58
    double packet50;              ///< 168: packet float 0x50
    double speedKmh;              ///< 176: packet float 0x4C (m/s) times 3.6
    std::int32_t gear;            ///< 184: 0 neutral, 1.. forward gears
    std::int32_t always2;         ///< 188: always 2
    double packetC4[4];           ///< 192: packet floats 0xC4-0xD0
    double packetD4[4];           ///< 224: packet floats 0xD4-0xE0
    double packet60[4];           ///< 256: packet floats 0x60-0x6C
    double packetE4[4];           ///< 288: packet floats 0xE4-0xF0
    double packetF4;              ///< 320: packet float 0xF4
    double packetByte92;          ///< 328: packet byte 0x92
    double packetByte91;          ///< 336: packet byte 0x91
    double packetF8;              ///< 344: packet float 0xF8
    double roadRoll;              ///< 352: rad, the road plane's tilt across the car
    double roadPitch;             ///< 360: rad, the road plane's tilt along the car
    double sideAcceleration;      ///< 368: -(a . s), a the world acceleration
    double normalAcceleration;    ///< 376: -(a . n), n the road normal
    double forwardAcceleration;   ///< 384: a . (s x n)
    double packet3CAgain;         ///< 392: packet float 0x3C
    double packetFC[10];          ///< 400: packet floats 0xFC-0x120
    double unused480;             ///< 480: never written, 0
    double packetWord8A;          ///< 488: packet uint16 0x8A
    double unused496[8];          ///< 496-552: never written, 0
};

static_assert(sizeof(GtMotionRecord) == kGtMotionRecordBytes);
static_assert(offsetof(GtMotionRecord, localVelocity) == 0);
static_assert(offsetof(GtMotionRecord, localAcceleration) == 24);
static_assert(offsetof(GtMotionRecord, roll) == 48);
static_assert(offsetof(GtMotionRecord, pitch) == 56);
static_assert(offsetof(GtMotionRecord, yaw) == 64);
static_assert(offsetof(GtMotionRecord, packetA4) == 72);
static_assert(offsetof(GtMotionRecord, packetB4Doubled) == 104);
static_assert(offsetof(GtMotionRecord, packet3C) == 136);
static_assert(offsetof(GtMotionRecord, packet5C) == 144);
static_assert(offsetof(GtMotionRecord, unused152) == 152);
static_assert(offsetof(GtMotionRecord, packet58) == 160);
static_assert(offsetof(GtMotionRecord, packet50) == 168);
static_assert(offsetof(GtMotionRecord, speedKmh) == 176);
static_assert(offsetof(GtMotionRecord, gear) == 184);
static_assert(offsetof(GtMotionRecord, always2) == 188);
static_assert(offsetof(GtMotionRecord, packetC4) == 192);
static_assert(offsetof(GtMotionRecord, packetD4) == 224);
static_assert(offsetof(GtMotionRecord, packet60) == 256);
static_assert(offsetof(GtMotionRecord, packetE4) == 288);
static_assert(offsetof(GtMotionRecord, packetF4) == 320);
static_assert(offsetof(GtMotionRecord, packetByte92) == 328);
static_assert(offsetof(GtMotionRecord, packetByte91) == 336);
static_assert(offsetof(GtMotionRecord, packetF8) == 344);
static_assert(offsetof(GtMotionRecord, roadRoll) == 352);
static_assert(offsetof(GtMotionRecord, roadPitch) == 360);
static_assert(offsetof(GtMotionRecord, sideAcceleration) == 368);
static_assert(offsetof(GtMotionRecord, normalAcceleration) == 376);
static_assert(offsetof(GtMotionRecord, forwardAcceleration) == 384);
static_assert(offsetof(GtMotionRecord, packet3CAgain) == 392);
static_assert(offsetof(GtMotionRecord, packetFC) == 400);
static_assert(offsetof(GtMotionRecord, unused480) == 480);
static_assert(offsetof(GtMotionRecord, packetWord8A) == 488);
static_assert(offsetof(GtMotionRecord, unused496) == 496);
