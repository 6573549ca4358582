/*
 * Decodes one board discovery reply. It checks the length and the 'z' 'o' prefix, copies the
 * version characters into a freshly cleared BoardInfo, and reads the trailing characters as a
 * hexadecimal TCP port.
 */
#include "board_reply.h"

namespace engine {
namespace {

int HexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit.
    return -1;
}

}  // namespace

bool ParseBoardReply(const std::uint8_t* content, std::size_t length, BoardInfo& board,
                     int& tcpPort) {
    if (content == nullptr || length != kBoardReplyContentBytes || content[0] != 'z' ||
        content[1] != 'o') {
        return false;
    }
    board = BoardInfo{};
    board.valid = 1;
    for (int i = 0; i < kBoardVersionChars; ++i) {
        board.version[i] = static_cast<char>(content[2 + i]);
    }
    int port = 0;
    // The digits start after 'z', 'o' and the three version characters, most significant first:
    // "1A2F" gives 0x1A2F = 6703.
    for (std::size_t i = 5; i < kBoardReplyContentBytes; ++i) {
        const int digit = HexValue(content[i]);
        if (digit < 0) {
            port = 0;
            break;
        }
        port = port * 16 + digit;
    }
    tcpPort = port;
    return true;
}

}  // namespace engine
