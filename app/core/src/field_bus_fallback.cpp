#include "core/field_bus_fallback.h"

#include <ormcs/actuator_setting.h>

namespace core {

int RunComType(int storedType, FieldBusDrivers drivers) {
    if ((storedType == kComTypeEtherCat && !drivers.etherCat) ||
        (storedType == kComTypeMotionnet && !drivers.motionnet))
        return kComTypeSerial;
    return storedType;
}

std::string FieldBusFallbackNote(int storedType, FieldBusDrivers drivers) {
    if (RunComType(storedType, drivers) == storedType)
        return {};
    const bool etherCat = storedType == kComTypeEtherCat;
    return std::string("TYPE=") + (etherCat ? "2 asks for EtherCAT" : "3 asks for Motionnet") +
           ", but its driver (" + (etherCat ? "ormdrv_soem.so" : "ormdrv_MNet.so") +
           " beside libormcs.so) did not load: the serial port is used instead";
}

}  // namespace core
