/// @file link_capacity.h
/// @brief Whether a serial line can carry one tick's actuator frames within the game's
/// sampling period, and the line the run reports when it cannot.
#pragma once

#include <span>
#include <string>

#include <ormcs/actuator_setting.h>

namespace core {

/// Frames the library sends per tick for the layout's actuator type (the slots its step sends
/// that have an axis); 0 for an unknown type.
int FramesPerTick(const ActuatorSetting& layout);

/// The slots the library's step sends per tick for actuator type `om` (kStepSlots: for the
/// 7-axis type one more than its centring list); empty for an unknown type.
std::span<const int> LayoutSlots(int om);

/// Bytes of one frame for a board whose version starts with @p firstVersionChar (the current
/// frame carries one more digit than the legacy one).
int FrameBytes(char firstVersionChar);

/// Wire time of @p bytes at @p baud on an 8N1 line (ten bit times a byte), in ms.
double WireMs(int bytes, int baud);

/// The notice for a serial line too slow for the ticks: the numbers and what to change.
/// Empty when one tick's @p tickBytes fit into @p samplingMs at @p baud, or when a value is
/// unknown (0).
std::string SlowLinkNotice(int tickBytes, int baud, int samplingMs);

}  // namespace core
