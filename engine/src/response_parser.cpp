#include "response_parser.h"

#include "board_frames.h"

namespace engine {

void ParseBoardResponse(void* user, const std::uint8_t* data, std::size_t len) {
    auto* record = static_cast<ResponseRecord*>(user);
    if (record == nullptr || data == nullptr || len == 0) {
        return;
    }
    switch (data[0]) {
        case kAck:
            record->ack = 1;
            break;
        case kNak:
            record->nak = 1;
            break;
        case kVersionReply:
            if (len >= 4) {
                record->versionValid = 1;
                record->version[0] = static_cast<char>(data[1]);
                record->version[1] = static_cast<char>(data[2]);
                record->version[2] = static_cast<char>(data[3]);
            }
            break;
        default:
            break;
    }
}

}  // namespace engine
