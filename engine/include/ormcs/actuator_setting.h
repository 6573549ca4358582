/// @file actuator_setting.h
/// @brief The hardware side: actuator layout and geometry (`ActuatorSetting`) and how the
/// controller is reached (`ComSetting`).
///
/// Both records are handed whole to the engine library, so their byte layout is fixed.
/// Members carry the names of their INI keys (section `ACTUATOR_SETTING` / `COM_SETTING`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// Number of actuator slots (index j = 0..32; keys `INF_*_`j).
inline constexpr int kActuatorSlotCount = 33;
/// Number of geometry entries (index k = 0..5; keys `OMD_*_`k).
inline constexpr int kActuatorGeometryCount = 6;
/// Highest controller axis number a slot can name (`INF_AXISNO` 1..8; 0 = slot unused).
inline constexpr int kActuatorAxisMax = 8;
/// `INF_TYPE` value that marks the seat C actuator of the 7-axis layout (mode digit bit 0).
inline constexpr std::int32_t kSlotTypeSeatC = 13;
/// UTF-16 characters of `ECAT_DEVICE_NAME`, terminator included.
inline constexpr int kEcatDeviceNameChars = 260;

/// `OM` values: the platform (actuator) layout. Anything outside 1..5 means no usable layout.
enum ActuatorType : std::int32_t {
    kActuatorTypeNone = 0,   ///< not operated (also index 0 of the geometry table)
    kActuatorType6Axis = 1,  ///< body slots 1-4, seat slots 5-6
    kActuatorType7Axis = 2,  ///< body slots 7-10, seat slots 11-14 (the default)
    kActuatorTypeL = 3,      ///< "ORMIX-L": body slots 15-20, seat slot 21
    kActuatorType8Axis = 4,  ///< body slots 22-25, seat slots 26-27, base slots 29 (F), 30 (R)
    kActuatorType2Axis = 5,  ///< seat slots 31-32
    kActuatorTypeFirst = kActuatorType6Axis,
    kActuatorTypeLast = kActuatorType2Axis,
};

/// A list of slots of one actuator type, ascending.
struct ActuatorTypeSlots {
    int count;
    int slotIndex[8];  // not "slots": Qt defines that word as a macro
};

/// The return-to-centre list of each type, indexed by `OM` (index 0: no layout, no slots).
/// Slot 14 of the 7-axis type (seat F) is not in it: the return leaves it where it is.
inline constexpr ActuatorTypeSlots kCommandedSlots[kActuatorTypeLast + 1] = {
    {0, {}},
    {6, {1, 2, 3, 4, 5, 6}},
    {7, {7, 8, 9, 10, 11, 12, 13}},
    {7, {15, 16, 17, 18, 19, 20, 21}},
    {8, {22, 23, 24, 25, 26, 27, 29, 30}},
    {2, {31, 32}},
};

/// The slots the cueing step sends each tick, indexed by `OM`: the body, seat and base stages
/// together (a slot whose `INF_AXISNO` is 0 is left out). The centring list, and for the
/// 7-axis type slot 14 too, which the seat stage drives but the return never centres.
inline constexpr ActuatorTypeSlots kStepSlots[kActuatorTypeLast + 1] = {
    {0, {}},
    {6, {1, 2, 3, 4, 5, 6}},
    {8, {7, 8, 9, 10, 11, 12, 13, 14}},
    {7, {15, 16, 17, 18, 19, 20, 21}},
    {8, {22, 23, 24, 25, 26, 27, 29, 30}},
    {2, {31, 32}},
};

/// `TYPE` values of `ComSetting`: the transport to the actuator controller.
enum ComType : std::int32_t {
    kComTypeSerial = 0,     ///< serial port (also any value not listed)
    kComTypeTcp = 1,        ///< TCP to a controller board
    kComTypeEtherCat = 2,   ///< EtherCAT through the outside driver
    kComTypeMotionnet = 3,  ///< Motionnet through the outside driver
};

/// Geometry of one platform type, mm.
struct ActuatorGeometry {
    std::int32_t OMD_FTREAD;  ///< front track
    std::int32_t OMD_RTREAD;  ///< rear track
    std::int32_t OMD_WBASE;   ///< wheel base
};

/// One actuator slot (32 bytes, eight int32 in this order). The single-actuator command takes
/// this layout as its "slot entry" (`const int[8]`).
struct ActuatorSlot {
    std::int32_t INF_AXISNO;   ///< 0: controller axis 1-8; 0 = slot not in use
    std::int32_t INF_CENTER;   ///< 4: centre position, counts
    std::int32_t INF_STROKE;   ///< 8: largest position, counts
    std::int32_t INF_TOMOVE;   ///< 12: movable range around the centre; 0 = no range limit
    std::int32_t INF_DATA1;    ///< 16: lock-vibration period, ms
    std::int32_t INF_DATA2;    ///< 20: lock-vibration amplitude, counts
    std::int32_t INF_REVERSE;  ///< 24: non-zero inverts the offset and changes the stroke clamp
    std::int32_t INF_TYPE;     ///< 28: slot function code (holds the slot's own number)
};

/// Actuator layout and geometry (1132 bytes).
struct ActuatorSetting {
    std::int32_t OM;                                    ///< 0: platform type, see ActuatorType
    ActuatorGeometry geometry[kActuatorGeometryCount];  ///< 4 + 12k: geometry of type k
    ActuatorSlot slot[kActuatorSlotCount];              ///< 76 + 32j: actuator slot j
};

/// How to reach the actuator controller (596 bytes).
struct ComSetting {
    std::int32_t TYPE;             ///< 0: transport, see ComType
    std::int32_t BOUDRATE;         ///< 4: serial baud rate; 0 = automatic (250 000 / 1 000 000)
    std::uint8_t PORT;             ///< 8: serial port number n (COM n); 0 = search
    std::uint8_t pad9[3];          ///< 9: padding
    std::int32_t TCP_AUTO_SEARCH;  ///< 12: search the board on the network instead of TCP_IP
    /// 16: board IPv4 address, first octet in the most significant byte (host order).
    std::uint32_t TCP_IP;
    std::int32_t TCP_PORT;          ///< 20: board TCP port
    std::uint8_t reserved24[8];     ///< 24: not stored, 0
    std::int32_t UDP_PORT;          ///< 32: UDP port of the board search
    std::int32_t ECAT_AUTO_SEARCH;  ///< 36: EtherCAT: choose the network adapter automatically
    char16_t ECAT_DEVICE_NAME[kEcatDeviceNameChars];  ///< 40: EtherCAT network adapter name
    std::int32_t ECAT_CHECK_SLAVE;                    ///< 560: EtherCAT: check the number of slaves
    std::int32_t ECAT_SLAVE_CNT;                      ///< 564: expected number of EtherCAT slaves
    std::int32_t ECAT_SAFE_MODE;                      ///< 568: EtherCAT safe mode
    std::int32_t MNET_LINE_NO;                        ///< 572: Motionnet line (board) number
    std::int32_t MNET_CHECK_SLAVE;      ///< 576: Motionnet: check the number of slaves
    std::int32_t MNET_SLAVE_CNT;        ///< 580: expected number of Motionnet slaves
    std::int32_t INTERNALOUT_USE;       ///< 584: send the internal UDP output (0/1)
    std::int32_t INTERNALOUT_PORT;      ///< 588: UDP port of the internal output
    std::int32_t INTERNALOUT_INTERVAL;  ///< 592: interval of the internal output, ms
};

// ---- layout checks --------------------------------------------------------------------------

static_assert(sizeof(ActuatorGeometry) == 12);
static_assert(offsetof(ActuatorGeometry, OMD_FTREAD) == 0);
static_assert(offsetof(ActuatorGeometry, OMD_RTREAD) == 4);
static_assert(offsetof(ActuatorGeometry, OMD_WBASE) == 8);

static_assert(sizeof(ActuatorSlot) == 32);
static_assert(sizeof(ActuatorSlot) == 8 * sizeof(std::int32_t));
static_assert(offsetof(ActuatorSlot, INF_AXISNO) == 0);
static_assert(offsetof(ActuatorSlot, INF_CENTER) == 4);
static_assert(offsetof(ActuatorSlot, INF_STROKE) == 8);
static_assert(offsetof(ActuatorSlot, INF_TOMOVE) == 12);
static_assert(offsetof(ActuatorSlot, INF_DATA1) == 16);
static_assert(offsetof(ActuatorSlot, INF_DATA2) == 20);
static_assert(offsetof(ActuatorSlot, INF_REVERSE) == 24);
static_assert(offsetof(ActuatorSlot, INF_TYPE) == 28);

static_assert(sizeof(ActuatorSetting) == 1132);
static_assert(offsetof(ActuatorSetting, OM) == 0);
static_assert(offsetof(ActuatorSetting, geometry) == 4);
static_assert(offsetof(ActuatorSetting, slot) == 76);
static_assert(offsetof(ActuatorSetting, slot) + 32 * sizeof(ActuatorSlot) == 1100);

static_assert(sizeof(ComSetting) == 596);
static_assert(offsetof(ComSetting, TYPE) == 0);
static_assert(offsetof(ComSetting, BOUDRATE) == 4);
static_assert(offsetof(ComSetting, PORT) == 8);
static_assert(offsetof(ComSetting, TCP_AUTO_SEARCH) == 12);
static_assert(offsetof(ComSetting, TCP_IP) == 16);
static_assert(offsetof(ComSetting, TCP_PORT) == 20);
static_assert(offsetof(ComSetting, reserved24) == 24);
static_assert(offsetof(ComSetting, UDP_PORT) == 32);
static_assert(offsetof(ComSetting, ECAT_AUTO_SEARCH) == 36);
static_assert(offsetof(ComSetting, ECAT_DEVICE_NAME) == 40);
static_assert(offsetof(ComSetting, ECAT_CHECK_SLAVE) == 560);
static_assert(offsetof(ComSetting, ECAT_SLAVE_CNT) == 564);
static_assert(offsetof(ComSetting, ECAT_SAFE_MODE) == 568);
static_assert(offsetof(ComSetting, MNET_LINE_NO) == 572);
static_assert(offsetof(ComSetting, MNET_CHECK_SLAVE) == 576);
static_assert(offsetof(ComSetting, MNET_SLAVE_CNT) == 580);
static_assert(offsetof(ComSetting, INTERNALOUT_USE) == 584);
static_assert(offsetof(ComSetting, INTERNALOUT_PORT) == 588);
static_assert(offsetof(ComSetting, INTERNALOUT_INTERVAL) == 592);

static_assert(std::is_standard_layout_v<ActuatorSlot> &&
              std::is_trivially_copyable_v<ActuatorSlot>);
static_assert(std::is_standard_layout_v<ActuatorSetting> &&
              std::is_trivially_copyable_v<ActuatorSetting>);
static_assert(std::is_standard_layout_v<ComSetting> && std::is_trivially_copyable_v<ComSetting>);
