/// @file field_bus_fallback.h
/// @brief The transport a run uses when the stored TYPE asks for a field bus whose driver did
/// not load, and the line that says so. The stored TYPE itself is never changed: the settings
/// dialogs show and save what the user chose, only the run falls back.
#pragma once

#include <filesystem>
#include <string>

namespace core {

/// Which field-bus drivers loaded at start-up.
struct FieldBusDrivers {
    bool etherCat = true;
    bool motionnet = true;
};

/// `storedType`, except EtherCAT or Motionnet without its driver, which run over the serial
/// port.
int RunComType(int storedType, FieldBusDrivers drivers);

/// Why the run does not use `storedType`; empty when it does. The line tells a driver library
/// that is not installed (no file under its name in `driverFolder`, the folder the engine
/// loads drivers from) from one that is there but did not load, and names the file, the
/// folder and the fallback. An empty `driverFolder` (unknown) is named as "beside libormcs.so".
std::string FieldBusFallbackNote(int storedType, FieldBusDrivers drivers,
                                 const std::filesystem::path& driverFolder);

}  // namespace core
