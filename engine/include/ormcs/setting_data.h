/// @file setting_data.h
/// @brief Per-game motion settings (`tagSETTING_DATA` and its groups) and user motions
/// (`tagUSER_MOTION_DATA`).
///
/// These records cross into the addons (factory defaults) and the engine library (the active
/// motion groups), so their byte layout is fixed: little-endian, no padding other than the named
/// `padNN` members. Members carry the names of their INI keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ormcs/vehicle_info.h"

/// UTF-16 characters of `GAME_USER` and of a user motion's `TITLE`, terminator included.
inline constexpr int kGameUserChars = 64;
/// UTF-16 characters of the `GAME_PW` field, terminator included.
inline constexpr int kGamePwChars = 260;
/// Characters of `GAME_USER`, `GAME_PW`, `TITLE` and `ID_IDENT` kept when loading (plus
/// terminator).
inline constexpr int kSettingTextKeptChars = 63;
/// Characters of `ID_PROCESS` and `ID_PROCESS_ALIAS` kept when loading (plus terminator).
inline constexpr int kSettingKeyKeptChars = 259;
/// Number of gears with their own shift-shock rate and timer.
inline constexpr int kShiftShockGears = 6;
/// Number of doubles of the car-body base group (`BODYBASE_OVER_F` .. `BODYBASE_MULTI_9`).
inline constexpr int kBodyBaseDoubles = 11;
/// Largest number of user motions in the list (sections "0" .. "99").
inline constexpr int kUserMotionMax = 100;

/// `BODY_MODE` values.
enum BodyMode : std::int32_t {
    kBodyModeOff = 0,        ///< not operated
    kBodyModeGravity = 1,    ///< acceleration of gravity
    kBodyModeRollPitch = 2,  ///< roll and pitch
};

/// `CHAIR_MODE` values.
enum ChairMode : std::int32_t {
    kChairModeOff = 0,  ///< not operated
    kChairModeOn = 1,   ///< operated
};

/// `BODYBASE_MODE` values.
enum BodyBaseMode : std::int32_t {
    kBodyBaseModeOff = 0,             ///< not operated
    kBodyBaseModeRearSlide = 1,       ///< rear slide
    kBodyBaseModeRearFrontSlide = 2,  ///< rear and front slide
};

/// The game's own ("soft") settings, keys `GAME_*` (672 bytes).
struct GameSetting {
    char16_t GAME_USER[kGameUserChars];  ///< 0: user text (display name chosen by the user)
    std::int32_t GAME_PORT;              ///< 128: UDP port of the game's telemetry (UDP addons)
    std::int32_t GAME_USE_PORT_S;        ///< 132: use the second port (0/1)
    std::int32_t GAME_PORT_S;            ///< 136: second port
    std::int32_t GAME_DATA_BUFF_SIZE;    ///< 140: addon socket receive buffer, 0 = system default
    std::int32_t GAME_SAMPLING;          ///< 144: run-loop sampling interval, ms
    /// 148: stored management password; at most 63 characters are kept.
    char16_t GAME_PW[kGamePwChars];
    std::uint32_t GAME_D_TIME;  ///< 668: driving-time limit, s; 0 = none
};

/// Car-body actuator group, keys `BODY_*` (56 bytes).
struct BodySetting {
    std::int32_t BODY_MODE;           ///< 0: see BodyMode
    std::int32_t BODY_AMSD_SPEED;     ///< 4: move speed of every body slot
    std::int32_t BODY_AMSD_ACCEL;     ///< 8: move acceleration
    std::int32_t BODY_AMSD_SLOWDOWN;  ///< 12: move deceleration
    std::int32_t BODY_AVG;            ///< 16: window of the body averaging ring, samples
    std::int32_t pad20;               ///< 20: padding
    double BODY_RATE_FR;              ///< 24: front/back rate
    double BODY_RATE_FL;              ///< 32: left/right rate
    double BODY_RATE_UD;              ///< 40: up/down rate
    std::int32_t BODY_EFFECT;         ///< 48: non-zero: lock vibration on body slots
    std::int32_t pad52;               ///< 52: padding
};

/// Seat actuator group, keys `CHAIR_*` (80 bytes).
struct ChairSetting {
    std::int32_t CHAIR_MODE;            ///< 0: see ChairMode
    std::int32_t CHAIR_AMSD_SPEED;      ///< 4: move speed of the seat's left/right slots
    std::int32_t CHAIR_AMSD_ACCEL;      ///< 8: their acceleration
    std::int32_t CHAIR_AMSD_SLOWDOWN;   ///< 12: their deceleration
    std::int32_t CHAIR_AMSD2_SPEED;     ///< 16: move speed of the seat's centre/front slots
    std::int32_t CHAIR_AMSD2_ACCEL;     ///< 20: their acceleration
    std::int32_t CHAIR_AMSD2_SLOWDOWN;  ///< 24: their deceleration
    std::int32_t CHAIR_AVG;             ///< 28: window of the seat averaging ring, samples
    double CHAIR_RATE_FB;               ///< 32: seat front/back rate
    double CHAIR_RATE_RL;               ///< 40: seat left/right rate
    double CHAIR_RATE_R_R;              ///< 48: rotation rate (rear), applied to the slide amount
    double CHAIR_RATE_R_F;              ///< 56: rotation rate (front), applied to the slip angle
    double CHAIR_SLIDE_S;               ///< 64: slide start angle, rad (slip-angle dead band)
    /// 72: non-zero: lock vibration on seat slots. Not an INI key: addons set it to 1 and the
    /// engine reads it, the settings files never store it.
    std::int32_t seatEffect;
    std::int32_t pad76;  ///< 76: padding
};

/// Car-body base group, keys `BODYBASE_*` (120 bytes).
struct BodyBaseSetting {
    std::int32_t BODYBASE_MODE;             ///< 0: see BodyBaseMode
    std::int32_t BODYBASE_F_AMSD_SPEED;     ///< 4: move speed of the front base slot
    std::int32_t BODYBASE_F_AMSD_ACCEL;     ///< 8: its acceleration
    std::int32_t BODYBASE_F_AMSD_SLOWDOWN;  ///< 12: its deceleration
    std::int32_t BODYBASE_R_AMSD_SPEED;     ///< 16: move speed of the rear base slot
    std::int32_t BODYBASE_R_AMSD_ACCEL;     ///< 20: its acceleration
    std::int32_t BODYBASE_R_AMSD_SLOWDOWN;  ///< 24: its deceleration
    std::int32_t pad28;                     ///< 28: padding
    double BODYBASE_OVER_F;                 ///< 32: front over-emphasis divisor (0 means 1)
    double BODYBASE_OVER_R;                 ///< 40: rear over-emphasis divisor (0 means 1)
    double BODYBASE_REAR_MODOSHI;           ///< 48: rear output decay per step
    double BODYBASE_REAR_ZERO;              ///< 56: rear output largest fall per step
    double BODYBASE_FRONT_MODOSHI;          ///< 64: front output decay per step
    double BODYBASE_FRONT_ZERO;             ///< 72: front output largest fall per step
    double BODYBASE_MULTI_4;                ///< 80: slide estimator gain
    double BODYBASE_MULTI_5;                ///< 88: slide estimator gain
    double BODYBASE_MULTI_7;                ///< 96: stored, not used by the engine
    double BODYBASE_MULTI_8;                ///< 104: slide estimator gain
    double BODYBASE_MULTI_9;                ///< 112: slide estimator gain
};

/// Shift-shock group, keys `SHIFTSHOCK_*` (80 bytes). Index g-1 holds the value for gear g.
struct ShiftShockSetting {
    std::int32_t SHIFTSHOCK_VALID;                    ///< 0: shift shock on (0/1)
    std::int32_t pad4;                                ///< 4: padding
    double SHIFTSHOCK_RATE[kShiftShockGears];         ///< 8..48: `SHIFTSHOCK_RATE_1`..`_6`
    std::int32_t SHIFTSHOCK_TIMER[kShiftShockGears];  ///< 56..76: `SHIFTSHOCK_TIMER_1`..`_6`, ms
};

/// The per-game record: soft settings and the four motion groups (1008 bytes).
/// Addons fill their factory values through pointers to `game` (the start of the record),
/// `body`, `chair` and `bodyBase`.
struct tagSETTING_DATA {
    GameSetting game;              ///< 0
    BodySetting body;              ///< 672
    ChairSetting chair;            ///< 728
    BodyBaseSetting bodyBase;      ///< 808
    ShiftShockSetting shiftShock;  ///< 928
};

/// One user motion: a named set of motion groups for one vehicle of one game (1632 bytes).
struct tagUSER_MOTION_DATA {
    char16_t TITLE[kGameUserChars];  ///< 0: name shown in the main window's motion list
    /// 128-1295: `ID_PROCESS` (gameKey), `ID_PROCESS_ALIAS` (gameTitle), `ID_IDENT` (vehicleName).
    VehicleInfo vehicle;
    BodySetting body;              ///< 1296
    ChairSetting chair;            ///< 1352
    BodyBaseSetting bodyBase;      ///< 1432
    ShiftShockSetting shiftShock;  ///< 1552
};

// ---- layout checks --------------------------------------------------------------------------

static_assert(sizeof(GameSetting) == 672);
static_assert(offsetof(GameSetting, GAME_USER) == 0);
static_assert(offsetof(GameSetting, GAME_PORT) == 128);
static_assert(offsetof(GameSetting, GAME_USE_PORT_S) == 132);
static_assert(offsetof(GameSetting, GAME_PORT_S) == 136);
static_assert(offsetof(GameSetting, GAME_DATA_BUFF_SIZE) == 140);
static_assert(offsetof(GameSetting, GAME_SAMPLING) == 144);
static_assert(offsetof(GameSetting, GAME_PW) == 148);
static_assert(offsetof(GameSetting, GAME_D_TIME) == 668);

static_assert(sizeof(BodySetting) == 56);
static_assert(offsetof(BodySetting, BODY_MODE) == 0);
static_assert(offsetof(BodySetting, BODY_AMSD_SPEED) == 4);
static_assert(offsetof(BodySetting, BODY_AMSD_ACCEL) == 8);
static_assert(offsetof(BodySetting, BODY_AMSD_SLOWDOWN) == 12);
static_assert(offsetof(BodySetting, BODY_AVG) == 16);
static_assert(offsetof(BodySetting, BODY_RATE_FR) == 24);
static_assert(offsetof(BodySetting, BODY_RATE_FL) == 32);
static_assert(offsetof(BodySetting, BODY_RATE_UD) == 40);
static_assert(offsetof(BodySetting, BODY_EFFECT) == 48);

static_assert(sizeof(ChairSetting) == 80);
static_assert(offsetof(ChairSetting, CHAIR_MODE) == 0);
static_assert(offsetof(ChairSetting, CHAIR_AMSD_SPEED) == 4);
static_assert(offsetof(ChairSetting, CHAIR_AMSD_ACCEL) == 8);
static_assert(offsetof(ChairSetting, CHAIR_AMSD_SLOWDOWN) == 12);
static_assert(offsetof(ChairSetting, CHAIR_AMSD2_SPEED) == 16);
static_assert(offsetof(ChairSetting, CHAIR_AMSD2_ACCEL) == 20);
static_assert(offsetof(ChairSetting, CHAIR_AMSD2_SLOWDOWN) == 24);
static_assert(offsetof(ChairSetting, CHAIR_AVG) == 28);
static_assert(offsetof(ChairSetting, CHAIR_RATE_FB) == 32);
static_assert(offsetof(ChairSetting, CHAIR_RATE_RL) == 40);
static_assert(offsetof(ChairSetting, CHAIR_RATE_R_R) == 48);
static_assert(offsetof(ChairSetting, CHAIR_RATE_R_F) == 56);
static_assert(offsetof(ChairSetting, CHAIR_SLIDE_S) == 64);
static_assert(offsetof(ChairSetting, seatEffect) == 72);

static_assert(sizeof(BodyBaseSetting) == 120);
static_assert(offsetof(BodyBaseSetting, BODYBASE_MODE) == 0);
static_assert(offsetof(BodyBaseSetting, BODYBASE_F_AMSD_SPEED) == 4);
static_assert(offsetof(BodyBaseSetting, BODYBASE_F_AMSD_ACCEL) == 8);
static_assert(offsetof(BodyBaseSetting, BODYBASE_F_AMSD_SLOWDOWN) == 12);
static_assert(offsetof(BodyBaseSetting, BODYBASE_R_AMSD_SPEED) == 16);
static_assert(offsetof(BodyBaseSetting, BODYBASE_R_AMSD_ACCEL) == 20);
static_assert(offsetof(BodyBaseSetting, BODYBASE_R_AMSD_SLOWDOWN) == 24);
static_assert(offsetof(BodyBaseSetting, BODYBASE_OVER_F) == 32);
static_assert(offsetof(BodyBaseSetting, BODYBASE_OVER_R) == 40);
static_assert(offsetof(BodyBaseSetting, BODYBASE_REAR_MODOSHI) == 48);
static_assert(offsetof(BodyBaseSetting, BODYBASE_REAR_ZERO) == 56);
static_assert(offsetof(BodyBaseSetting, BODYBASE_FRONT_MODOSHI) == 64);
static_assert(offsetof(BodyBaseSetting, BODYBASE_FRONT_ZERO) == 72);
static_assert(offsetof(BodyBaseSetting, BODYBASE_MULTI_4) == 80);
static_assert(offsetof(BodyBaseSetting, BODYBASE_MULTI_5) == 88);
static_assert(offsetof(BodyBaseSetting, BODYBASE_MULTI_7) == 96);
static_assert(offsetof(BodyBaseSetting, BODYBASE_MULTI_8) == 104);
static_assert(offsetof(BodyBaseSetting, BODYBASE_MULTI_9) == 112);

static_assert(sizeof(ShiftShockSetting) == 80);
static_assert(offsetof(ShiftShockSetting, SHIFTSHOCK_VALID) == 0);
static_assert(offsetof(ShiftShockSetting, SHIFTSHOCK_RATE) == 8);
static_assert(offsetof(ShiftShockSetting, SHIFTSHOCK_RATE) + 5 * sizeof(double) == 48);
static_assert(offsetof(ShiftShockSetting, SHIFTSHOCK_TIMER) == 56);
static_assert(offsetof(ShiftShockSetting, SHIFTSHOCK_TIMER) + 5 * sizeof(std::int32_t) == 76);

static_assert(sizeof(tagSETTING_DATA) == 1008);
static_assert(offsetof(tagSETTING_DATA, game) == 0);
static_assert(offsetof(tagSETTING_DATA, body) == 672);
static_assert(offsetof(tagSETTING_DATA, chair) == 728);
static_assert(offsetof(tagSETTING_DATA, bodyBase) == 808);
static_assert(offsetof(tagSETTING_DATA, shiftShock) == 928);

static_assert(sizeof(tagUSER_MOTION_DATA) == 1632);
static_assert(offsetof(tagUSER_MOTION_DATA, TITLE) == 0);
static_assert(offsetof(tagUSER_MOTION_DATA, vehicle) == 128);
static_assert(offsetof(tagUSER_MOTION_DATA, vehicle) + offsetof(VehicleInfo, gameKey) == 128);
static_assert(offsetof(tagUSER_MOTION_DATA, vehicle) + offsetof(VehicleInfo, gameTitle) == 648);
static_assert(offsetof(tagUSER_MOTION_DATA, vehicle) + offsetof(VehicleInfo, vehicleName) == 1168);
static_assert(offsetof(tagUSER_MOTION_DATA, body) == 1296);
static_assert(offsetof(tagUSER_MOTION_DATA, chair) == 1352);
static_assert(offsetof(tagUSER_MOTION_DATA, bodyBase) == 1432);
static_assert(offsetof(tagUSER_MOTION_DATA, shiftShock) == 1552);

static_assert(std::is_standard_layout_v<GameSetting> && std::is_trivially_copyable_v<GameSetting>);
static_assert(std::is_standard_layout_v<BodySetting> && std::is_trivially_copyable_v<BodySetting>);
static_assert(std::is_standard_layout_v<ChairSetting> &&
              std::is_trivially_copyable_v<ChairSetting>);
static_assert(std::is_standard_layout_v<BodyBaseSetting> &&
              std::is_trivially_copyable_v<BodyBaseSetting>);
static_assert(std::is_standard_layout_v<ShiftShockSetting> &&
              std::is_trivially_copyable_v<ShiftShockSetting>);
static_assert(std::is_standard_layout_v<tagSETTING_DATA> &&
              std::is_trivially_copyable_v<tagSETTING_DATA>);
static_assert(std::is_standard_layout_v<tagUSER_MOTION_DATA> &&
              std::is_trivially_copyable_v<tagUSER_MOTION_DATA>);
