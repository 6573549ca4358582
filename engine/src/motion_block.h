#pragma once

#include <cstddef>

#include "ormcs/physics_data.h"

namespace engine {

inline constexpr std::size_t kMotionDoubles = 45;

/// The motion part of a sample as the averaging rings see it: 45 doubles addressed by index.
/// The named record is copied in and out with memcpy, so both views stay well-defined.
struct MotionVector {
    double v[kMotionDoubles];
};
static_assert(sizeof(MotionVector) == sizeof(::MotionBlock));

/// Index of `yaw`, the one field the rings average as an angle.
inline constexpr std::size_t kYawIndex = offsetof(::MotionBlock, yaw) / sizeof(double);

}  // namespace engine
