#include "core/field_bus_fallback.h"

#include <system_error>

#include <ormcs/actuator_setting.h>
#include <ormcs/fieldbus_driver.h>

namespace core {

int RunComType(int storedType, FieldBusDrivers drivers) {
    if ((storedType == kComTypeEtherCat && !drivers.etherCat) ||
        (storedType == kComTypeMotionnet && !drivers.motionnet))
        return kComTypeSerial;
    return storedType;
}

std::string FieldBusFallbackNote(int storedType, FieldBusDrivers drivers,
                                 const std::filesystem::path& driverFolder) {
    if (RunComType(storedType, drivers) == storedType)
        return {};
    const bool etherCat = storedType == kComTypeEtherCat;
    const std::string bus = etherCat ? "EtherCAT" : "Motionnet";
    const std::string file = etherCat ? kEtherCatDriverFile : kMotionnetDriverFile;
    const std::string fallback =
        ": TYPE=" + std::string(etherCat ? "2" : "3") + " runs over the serial port instead";
    if (driverFolder.empty())
        return bus + " driver library did not load (" + file + ", looked for beside libormcs.so)" +
               fallback;
    // A rig without the driver is the usual case (the package ships none); a file that is there
    // but does not load is a broken or foreign library and is named as such.
    std::error_code ec;
    const std::filesystem::path path = driverFolder / file;
    if (!std::filesystem::exists(path, ec))
        return bus + " driver library not installed (" + file + ", looked for in " +
               driverFolder.string() + ")" + fallback;
    return bus + " driver library " + path.string() +
           " did not load (not a usable driver library)" + fallback;
}

}  // namespace core
