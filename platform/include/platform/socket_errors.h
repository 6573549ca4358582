/// @file socket_errors.h
/// @brief Socket operations that say why they failed, for status texts a person reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/tcp_stream.h"

namespace platform {

/// TcpStream::Connect that, on failure, puts the OS error text and the usual remedy into
/// `error` (e.g. "Connection refused (nothing listens on that port: ...)", "no answer within
/// 1000 ms (...)").
std::unique_ptr<TcpStream> ConnectTcp(in_addr_t addressHostOrder, uint16_t port, int timeoutMs,
                                      std::string* error);

/// Why a UDP socket cannot be bound to any address on `port`: empty when it can (the probe
/// socket is closed again at once), "another program uses UDP port N" when the port is taken,
/// else the port and the OS error text.
std::string UdpPortBindError(uint16_t port);

}  // namespace platform
