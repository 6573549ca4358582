// Board search replies from the network: datagrams from many senders through the per-sender
// frame assembly, each completed frame through the reply parser into the 32-entry list.
//
// Input layout, repeated: one byte sender number (so more senders than assembly slots can
// occur), one byte datagram length, then that many bytes (cut at the end of the input).
#include <cstddef>
#include <cstdint>

#include "board_reply.h"
#include "tcp_setting_client.h"
#include "udp_receiver.h"

namespace {

void Deliver(void* user, std::uint32_t sender, const std::uint8_t* content, std::size_t length) {
    BoardInfo board{};
    int tcpPort = -1;
    if (engine::ParseBoardReply(content, length, board, tcpPort)) {
        if (board.valid != 1 || tcpPort < 0 || tcpPort > 0xFFFF)
            __builtin_trap();
        static_cast<engine::TcpSettingClient*>(user)->Append(sender, board, tcpPort);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::TcpSettingClient list;
    engine::UdpFrameAssembler assembler(0x02, 0x03, &Deliver, &list);
    std::size_t i = 0;
    int datagrams = 0;
    while (i + 2 <= size) {
        // Spread one byte over up to 300 senders, more than the 256 slots.
        const std::uint32_t sender = (0x7F000000u | data[i]) + (datagrams % 2 == 0 ? 0 : 256u);
        std::size_t len = data[i + 1] % (engine::UdpReceiver::kMaxDatagram + 1);
        i += 2;
        if (len > size - i)
            len = size - i;
        assembler.Feed(sender, data + i, len);
        i += len;
        ++datagrams;
    }
    if (assembler.SlotsInUse() > engine::UdpFrameAssembler::kSlots)
        __builtin_trap();
    BoardSearchEntry* entries = nullptr;
    int count = -1;
    if (!list.GetList(&entries, &count) || count < 0 || count > kBoardSearchListMax) {
        __builtin_trap();
    }
    return 0;
}
