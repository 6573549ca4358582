/// @file fieldbus_driver.h
/// @brief The contract between the engine library and the two outside field-bus driver
/// libraries: `ormdrv_soem.so` (EtherCAT master, entry `GetSoemJxce17`) and `ormdrv_MNet.so`
/// (Motionnet board, entry `GetMNetPPCIe8603`).
///
/// Each driver exports one `extern "C"` function without arguments that returns its interface
/// object. The library calls the object only through the virtual operations below; "slot N" is
/// the N-th virtual function of the class, so the order of declarations is the binary contract
/// and must never change. Slots the library does not call are kept as placeholders so the ones
/// after them stay where they are. The object is never deleted through these classes: the
/// library calls `Release()` before it unloads the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// File names of the drivers, looked up beside the engine library.
inline constexpr char kEtherCatDriverFile[] = "ormdrv_soem.so";
inline constexpr char kMotionnetDriverFile[] = "ormdrv_MNet.so";
/// Entry points of the drivers.
inline constexpr char kEtherCatDriverEntry[] = "GetSoemJxce17";
inline constexpr char kMotionnetDriverEntry[] = "GetMNetPPCIe8603";

/// Size of the adapter name and description buffers of the EtherCAT adapter list.
inline constexpr int kEtherCatAdapterTextBytes = 260;

/// EtherCAT open options (296 bytes), passed by pointer to `IEtherCatDriver::Open`.
struct EtherCatOpenOptions {
    std::int32_t safeMode;        ///< 0: ECAT_SAFE_MODE
    std::uint8_t notSet4[12];     ///< 4: not set by the library (left zero)
    char adapterName[260];        ///< 16: ECAT_DEVICE_NAME as 8-bit text (UTF-8), NUL-terminated
    std::int32_t slaveCount;      ///< 276: ECAT_SLAVE_CNT when ECAT_CHECK_SLAVE is set, else 0
    std::int32_t autoSearch;      ///< 280: 1 when ECAT_AUTO_SEARCH is 1, else 0
    std::int32_t reserved284[3];  ///< 284: 0
};

/// EtherCAT move command (12 bytes).
struct EtherCatMoveRecord {
    std::int16_t speed;     ///< 0: speed
    std::int16_t pad2;      ///< 2: 0
    std::int32_t position;  ///< 4: target position
    std::int16_t accel;     ///< 8: acceleration
    std::int16_t decel;     ///< 10: deceleration
};

/// Motionnet open record (8 bytes).
struct MotionnetOpenRecord {
    std::int16_t lineNo;   ///< 0: MNET_LINE_NO
    std::uint8_t pad2[6];  ///< 2: 0
};

/// Motionnet move command (20 bytes).
struct MotionnetMoveRecord {
    std::int32_t speed;     ///< 0
    std::int32_t accel;     ///< 4
    std::int32_t decel;     ///< 8
    std::int32_t zero;      ///< 12: 0
    std::int32_t position;  ///< 16
};

/// Interface object of the EtherCAT driver.
class IEtherCatDriver {
  public:
    virtual void Release() = 0;  // slot 1
    virtual void Stop() = 0;     // slot 2
    virtual int IsOpen() = 0;    // slot 3
    /// Writes the next adapter's name and description (NUL-terminated, at most the given
    /// sizes); non-zero while an adapter was returned. `first` = 1 restarts the list.
    virtual int NextAdapter(int first, char* name, int nameSize, char* description,
                            int descriptionSize) = 0;                     // slot 4
    virtual void FreeAdapterList() = 0;                                   // slot 5
    virtual int Unused6() = 0;                                            // slot 6
    virtual void Close() = 0;                                             // slot 7
    virtual int ReceivePoll() = 0;                                        // slot 8
    virtual int SlaveCount() = 0;                                         // slot 9
    virtual int Unused10() = 0;                                           // slot 10
    virtual int ServoOnState() = 0;                                       // slot 11
    virtual int EmergencyStopState() = 0;                                 // slot 12
    virtual int AlarmState() = 0;                                         // slot 13
    virtual int AlarmNumber() = 0;                                        // slot 14
    virtual int AlarmSlaveNumber() = 0;                                   // slot 15
    virtual void MoveAxis(int axis, const EtherCatMoveRecord* move) = 0;  // slot 16
    /// 1 when `*state` holds the state of slave `index`.
    virtual int SlaveState(int index, int* state) = 0;  // slot 17
    /// Non-zero when the bus is open. `adapterName` points at `options->adapterName`.
    virtual int Open(const char* adapterName, EtherCatOpenOptions* options) = 0;  // slot 18

  protected:
    ~IEtherCatDriver() = default;
};

/// Interface object of the Motionnet driver.
class IMotionnetDriver {
  public:
    virtual void Release() = 0;                                                     // slot 1
    virtual int Open(MotionnetOpenRecord* record) = 0;                              // slot 2
    virtual void Close() = 0;                                                       // slot 3
    virtual int IsOpen() = 0;                                                       // slot 4
    virtual int EmergencyStopState() = 0;                                           // slot 5
    virtual void MoveAxis(std::int16_t axis, const MotionnetMoveRecord* move) = 0;  // slot 6
    /// 1 when `out` = {state, b, c, d} of slave `index` is valid.
    virtual int SlaveState(int index, int out[4]) = 0;  // slot 7
    virtual int ReceivePoll() = 0;                      // slot 8
    virtual int SlaveCount() = 0;                       // slot 9
    virtual int ServoOnSlaveCount() = 0;                // slot 10

  protected:
    ~IMotionnetDriver() = default;
};

/// Signatures of the drivers' entry points.
using GetEtherCatDriverFn = IEtherCatDriver* (*)();
using GetMotionnetDriverFn = IMotionnetDriver* (*)();

static_assert(sizeof(EtherCatOpenOptions) == 296);
static_assert(offsetof(EtherCatOpenOptions, safeMode) == 0);
static_assert(offsetof(EtherCatOpenOptions, adapterName) == 16);
static_assert(offsetof(EtherCatOpenOptions, slaveCount) == 276);
static_assert(offsetof(EtherCatOpenOptions, autoSearch) == 280);
static_assert(offsetof(EtherCatOpenOptions, reserved284) == 284);
static_assert(sizeof(EtherCatMoveRecord) == 12);
static_assert(offsetof(EtherCatMoveRecord, speed) == 0);
static_assert(offsetof(EtherCatMoveRecord, position) == 4);
static_assert(offsetof(EtherCatMoveRecord, accel) == 8);
static_assert(offsetof(EtherCatMoveRecord, decel) == 10);
static_assert(sizeof(MotionnetOpenRecord) == 8);
static_assert(offsetof(MotionnetOpenRecord, lineNo) == 0);
static_assert(sizeof(MotionnetMoveRecord) == 20);
static_assert(offsetof(MotionnetMoveRecord, speed) == 0);
static_assert(offsetof(MotionnetMoveRecord, accel) == 4);
static_assert(offsetof(MotionnetMoveRecord, decel) == 8);
static_assert(offsetof(MotionnetMoveRecord, zero) == 12);
static_assert(offsetof(MotionnetMoveRecord, position) == 16);
static_assert(std::is_standard_layout_v<EtherCatOpenOptions> &&
              std::is_trivially_copyable_v<EtherCatOpenOptions>);
