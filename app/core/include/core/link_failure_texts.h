/// @file link_failure_texts.h
/// @brief Reason texts for the link rows: what the run tried when a port did not open or a
/// board did not answer, with the OS error where the engine reports one, and the target
/// (device, or address and port) and what usually helps. They leave out the baud rate,
/// which the serial path alternates between tries: a retry that fails the same way gives the
/// same text, so front ends show it once.
#pragma once

#include <cstdint>
#include <string>

#include <ormcs/actuator_setting.h>

namespace core {

/// Why "Port open" failed for serial or TCP, from the record the open was tried with and the
/// engine's own reason (`osError`: device or address with the OS error text and remedy; empty
/// when it gave none, and then the text names the target and the usual fix).
std::string PortOpenFailure(const ComSetting& tried, const std::string& osError = {});
/// Why "Port open" failed for a field bus, from the record the open was tried with (EtherCAT:
/// the adapter; Motionnet: the line) and the usual causes.
std::string FieldBusOpenFailure(const ComSetting& tried);
/// Why "Connect" failed on an open serial or TCP link.
std::string NoBoardAnswer(const ComSetting& tried);
/// Why "Connect" failed when the open link did not take a request: the TCP connection was
/// closed or reset, or the board took no data within the send time-out; the serial port
/// (`serialDevice`, when known) refused the bytes or did not take them in time.
std::string LinkBroke(const ComSetting& tried, const std::string& serialDevice = {});

/// What a network search for boards is doing: the broadcast address and UDP port asked, and,
/// once it has run 5 s or more, how long nobody answered, in whole 5 s steps (the text changes
/// every 5 s, so a front end that shows changes says every few seconds that it still tries).
std::string BoardSearchProgress(int udpPort, std::uint64_t searchingForMs);
/// Why "Connect" failed after a serial search opened `devicePath` (the search moves on to the
/// next device, so each failure names the device it tried).
std::string NoBoardAnswerOn(const std::string& devicePath);

/// "a.b.c.d:port" of an address kept with its first octet in the most significant byte.
std::string AddressText(unsigned int ipv4HostOrder, int port);

}  // namespace core
