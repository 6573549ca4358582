/*
 * Helpers every adapter uses to build a sample: zeroing it, marking status values as missing with
 * -1, checking that every double is finite, and converting a double to int32 without undefined
 * behaviour.
 */
#include "sample_rules.h"

#include <cmath>
#include <cstring>

namespace addon {

void ClearSample(PhysicsData& data) {
    std::memset(&data, 0, sizeof data);
}

void MarkStatusMissing(VehicleStatus& s) {
    s.speed = s.rpm = -1.0;
    s.gear = -1;
    s.waterTemp = s.oilTemp = s.fuel = s.boost = -1.0;
    s.lapCount = s.position = -1;
    s.lapTime = s.lapTimeS1 = s.lapTimeS2 = -1.0;
    s.bestLapTime = s.bestLapTimeS1 = s.bestLapTimeS2 = -1.0;
    s.name[0] = 0;
    s.revLimit = s.runningTime = -1.0;
}

bool SampleIsFinite(const PhysicsData& data) {
    double motion[kMotionBlockDoubles];
    // The motion block is copied out as a flat array of doubles, so each one is checked without
    // naming its members.
    std::memcpy(motion, &data.motion, sizeof motion);
    for (double v : motion) {
        if (!std::isfinite(v))
            return false;
    }
    const VehicleStatus& s = data.status;
    // The status block also holds ints and a name, so its doubles are gathered by hand; a new
    // status double is only checked once it is listed here.
    const double status[] = {s.speed,     s.rpm,         s.waterTemp,     s.oilTemp,
                             s.fuel,      s.boost,       s.lapTime,       s.lapTimeS1,
                             s.lapTimeS2, s.bestLapTime, s.bestLapTimeS1, s.bestLapTimeS2,
                             s.revLimit,  s.runningTime};
    for (double v : status) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

std::optional<std::int32_t> TruncateToInt(double value) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too; with
    // these open bounds, -2147483648.9 truncates to INT32_MIN and is kept, while 2147483648.0 is
    // refused.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace addon
