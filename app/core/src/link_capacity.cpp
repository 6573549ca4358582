/*
 * Estimates whether a serial link keeps up with the tick: the frame count comes from the actuator
 * layout, each frame's size from the first firmware version character, and the wire time from the
 * baud rate. SlowLinkNotice builds a warning with the needed baud rate and period when one tick
 * takes longer than GAME_SAMPLING, and an empty text otherwise.
 */
#include "core/link_capacity.h"

#include <cmath>
#include <cstdio>

namespace core {
namespace {

constexpr int kLegacyFrameBytes = 26;
constexpr int kCurrentFrameBytes = 27;

}  // namespace

int FramesPerTick(const ActuatorSetting& layout) {
    // An OM outside kActuatorTypeFirst..kActuatorTypeLast yields zero frames instead of indexing
    // kStepSlots.
    if (layout.OM < kActuatorTypeFirst || layout.OM > kActuatorTypeLast)
        return 0;
    // The library's table of the slots its step sends.
    const ActuatorTypeSlots& t = kStepSlots[layout.OM];
    int frames = 0;
    for (int i = 0; i < t.count; ++i)
        frames += layout.slot[t.slotIndex[i]].INF_AXISNO != 0 ? 1 : 0;
    return frames;
}

std::span<const int> LayoutSlots(int om) {
    if (om < kActuatorTypeFirst || om > kActuatorTypeLast)
        return {};
    const ActuatorTypeSlots& t = kStepSlots[om];
    return {t.slotIndex, static_cast<std::size_t>(t.count)};
}

// A byte above 0x7F is negative as a signed char, so it always gets the legacy size.
int FrameBytes(char firstVersionChar) {
    // Compared as a signed character, as the library does.
    return static_cast<signed char>(firstVersionChar) >= static_cast<signed char>('6')
               ? kCurrentFrameBytes
               : kLegacyFrameBytes;
}

double WireMs(int bytes, int baud) {
    // Ten bit times per byte: 27 bytes at 115200 baud take 270000 / 115200 = 2.34 ms; a baud of
    // zero or less gives 0.
    return baud > 0 ? bytes * 10.0 * 1000.0 / baud : 0.0;
}

std::string SlowLinkNotice(int tickBytes, int baud, int samplingMs) {
    if (tickBytes <= 0 || baud <= 0 || samplingMs <= 0)
        return {};
    const double wire = WireMs(tickBytes, baud);
    if (wire <= samplingMs)
        return {};
    // The rate that carries the tick within the period, and the period this rate carries.
    const double neededBaud = tickBytes * 10.0 * 1000.0 / samplingMs;
    // Example: 270 bytes at 115200 baud take 23.4 ms, more than a 10 ms period, so the text asks
    // for 270000 baud or 24 ms.
    const int neededSampling = static_cast<int>(std::ceil(wire));
    char text[320];
    std::snprintf(text, sizeof text,
                  "serial link too slow: one tick's %d bytes need %.1f ms at %d baud, more than "
                  "GAME_SAMPLING %d ms; ticks the link has not sent yet are replaced by the next "
                  "one. Use a baud rate of at least %.0f or a GAME_SAMPLING of at least %d ms",
                  tickBytes, wire, baud, samplingMs, std::ceil(neededBaud), neededSampling);
    return text;
}

}  // namespace core
