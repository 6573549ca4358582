/// @file internal_out_record.h
/// @brief `InternalOutRecord`: controller state, field-bus slave states and the latest sample,
/// filled by the control program's run loop and broadcast by the engine library as the
/// "INT001" frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ormcs/board_records.h"
#include "ormcs/physics_data.h"

/// Size of the internal-output frame: STX, "INT001", 32 fields of 8 hex digits, ETX, BCC.
inline constexpr std::size_t kInternalOutFrameBytes = 265;
/// Number of 8-digit fields in the internal-output frame.
inline constexpr int kInternalOutFieldCount = 32;
/// Tag that follows STX in the internal-output frame.
inline constexpr char kInternalOutTag[] = "INT001";

/// Controller and telemetry state for the internal output (848 bytes). Owned and filled by the
/// control program; the library only reads it.
struct InternalOutRecord {
    /// 0-63: copy of the controller state block; `present` set to 1 by the control program.
    ControllerState state;
    /// 64-223: copy of the field-bus slave table; `present` set to 1 by the control program.
    SlaveTable slaves;
    std::int32_t motionValid;  ///< 224: 1 once the motion part below has been filled
    std::int32_t pad228;       ///< 228: padding
    MotionBlock motion;        ///< 232-591: motion block of the latest sample
    VehicleStatus status;      ///< 592-847: vehicle status of that sample
};

static_assert(sizeof(InternalOutRecord) == 848);
static_assert(offsetof(InternalOutRecord, state) == 0);
static_assert(offsetof(InternalOutRecord, slaves) == 64);
static_assert(offsetof(InternalOutRecord, motionValid) == 224);
static_assert(offsetof(InternalOutRecord, pad228) == 228);
static_assert(offsetof(InternalOutRecord, motion) == 232);
static_assert(offsetof(InternalOutRecord, status) == 592);
// Absolute offsets the frame's field table names.
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, positionX) == 368);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, reserved144) == 376);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, positionZ) == 384);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, reserved160) == 392);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, reserved168) == 400);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, reserved176) == 408);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, reserved184) == 416);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, localVelX) == 488);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, localVelY) == 496);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, localVelZ) == 504);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, gX) == 512);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, gY) == 520);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, gZ) == 528);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, roll) == 536);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, pitch) == 544);
static_assert(offsetof(InternalOutRecord, motion) + offsetof(MotionBlock, yaw) == 552);
static_assert(offsetof(InternalOutRecord, status) + offsetof(VehicleStatus, rpm) == 600);
static_assert(offsetof(InternalOutRecord, status) + offsetof(VehicleStatus, gear) == 608);

static_assert(std::is_standard_layout_v<InternalOutRecord> &&
              std::is_trivially_copyable_v<InternalOutRecord>);
