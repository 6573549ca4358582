/// @file field_bus_fallback.h
/// @brief The transport a run uses when the stored TYPE asks for a field bus whose driver did
/// not load, and the line that says so. The stored TYPE itself is never changed: the settings
/// dialogs show and save what the user chose, only the run falls back.
#pragma once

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

/// Why the run does not use `storedType` (the driver file and the fallback); empty when it
/// does.
std::string FieldBusFallbackNote(int storedType, FieldBusDrivers drivers);

}  // namespace core
