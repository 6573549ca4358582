// The test controls every substitute driver exports beside its entry point. They act on the bus
// of the driver object made last and not yet released; without one they do nothing.

#include "sim_bus.h"

extern "C" {

/// Raises (1) or clears (0) the emergency stop.
__attribute__((visibility("default"))) void OrmdrvSubstSetEmergency(int on) {
    if (subst::SimBus* bus = subst::CurrentBus())
        bus->SetEmergency(on != 0);
}

/// Raises alarm `alarmNo` on slave `slaveNo` (alarmNo 0 clears it).
__attribute__((visibility("default"))) void OrmdrvSubstSetAlarm(int alarmNo, int slaveNo) {
    if (subst::SimBus* bus = subst::CurrentBus())
        bus->SetAlarm(alarmNo, slaveNo);
}

}  // extern "C"
