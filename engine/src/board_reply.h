#pragma once

#include <cstddef>
#include <cstdint>

#include "ormcs/board_records.h"

/// The board discovery datagrams: the broadcast request and the boards' 9-byte replies.
namespace engine {

/// Request datagram broadcast to the boards' UDP port: STX, 'Z', ETX.
inline constexpr std::uint8_t kBoardSearchRequest[3] = {0x02, 0x5A, 0x03};

/// Number of content bytes of a reply: 'z', 'o', three version characters, four hex digits.
inline constexpr std::size_t kBoardReplyContentBytes = 9;

/// Parses the content of one reply frame (without STX/ETX). A reply is exactly 9 bytes starting
/// with 'z' 'o'; anything else returns false and leaves the outputs alone. On success `board`
/// gets `valid` = 1 and the three version characters, and `tcpPort` the four hexadecimal digits
/// (either case); any non-hex digit makes the port 0, as the board protocol defines.
bool ParseBoardReply(const std::uint8_t* content, std::size_t length, BoardInfo& board,
                     int& tcpPort);

}  // namespace engine
