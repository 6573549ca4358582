/// @file link_failure_texts.h
/// @brief Reason texts for the link rows: what the run tried when a port did not open or a
/// board did not answer. The engine reports only success or failure, so the texts name the
/// target (device, or address and port) and what usually helps. They leave out the baud rate,
/// which the serial path alternates between tries: a retry that fails the same way gives the
/// same text, so front ends show it once.
#pragma once

#include <string>

#include <ormcs/actuator_setting.h>

namespace core {

/// Why "Port open" failed for serial or TCP, from the record the open was tried with.
std::string PortOpenFailure(const ComSetting& tried);
/// Why "Port open" failed for a field bus (`comType` EtherCAT or Motionnet).
std::string FieldBusOpenFailure(int comType);
/// Why "Connect" failed on an open serial or TCP link.
std::string NoBoardAnswer(const ComSetting& tried);

/// "a.b.c.d:port" of an address kept with its first octet in the most significant byte.
std::string AddressText(unsigned int ipv4HostOrder, int port);

}  // namespace core
