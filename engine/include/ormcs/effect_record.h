/// @file effect_record.h
/// @brief `EffectRecord`, the per-step result of the slip/slide and wheel-lock detection, and the
/// monitor block the cueing step posts to the monitor dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ormcs/actuator_setting.h"
#include "ormcs/physics_data.h"

/// Slide amount, slip angle and lock-vibration flags of one cueing step (168 bytes).
/// Rebuilt (zeroed, then filled) every step.
struct EffectRecord {
    double slideAmount;      ///< 0: slide amount after the dead band
    double slipAngle;        ///< 8: slip angle, rad
    double slideAmountCopy;  ///< 16: copy of the slide amount, read by the seat stage
    double slipAngleCopy;    ///< 24: copy of the slip angle, read by the seat stage
    /// 32 + 4j: non-zero when slot j gets the lock vibration this step.
    std::int32_t lockVibration[kActuatorSlotCount];
    std::int32_t pad164;  ///< 164: padding to the 8-byte alignment of the record
};

/// What the cueing step hands to the monitor dialog (784 bytes, on the heap; the receiver frees
/// it). Posted with message 0x8384, wParam 0.
struct MonitorBlock {
    MotionBlock bodyAverage;  ///< 0: body-ring average of the motion block
    VehicleStatus status;     ///< 360: vehicle status of the step (zero when it had none)
    EffectRecord effect;      ///< 616: effect record of the step
};

/// Window message that carries a `MonitorBlock`.
inline constexpr unsigned kMonitorBlockMessage = 0x8384;

static_assert(sizeof(EffectRecord) == 168);
static_assert(offsetof(EffectRecord, slideAmount) == 0);
static_assert(offsetof(EffectRecord, slipAngle) == 8);
static_assert(offsetof(EffectRecord, slideAmountCopy) == 16);
static_assert(offsetof(EffectRecord, slipAngleCopy) == 24);
static_assert(offsetof(EffectRecord, lockVibration) == 32);
static_assert(offsetof(EffectRecord, lockVibration) + 32 * sizeof(std::int32_t) == 160);

static_assert(sizeof(MonitorBlock) == 784);
static_assert(offsetof(MonitorBlock, bodyAverage) == 0);
static_assert(offsetof(MonitorBlock, status) == 360);
static_assert(offsetof(MonitorBlock, effect) == 616);

static_assert(std::is_standard_layout_v<EffectRecord> &&
              std::is_trivially_copyable_v<EffectRecord>);
static_assert(std::is_standard_layout_v<MonitorBlock> &&
              std::is_trivially_copyable_v<MonitorBlock>);
