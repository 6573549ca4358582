/*
 * Runs the board search over UDP. Create opens a broadcast receiver whose frames come back through
 * Deliver, and Request broadcasts the search request. Poll and GetList pull datagrams, and each
 * reply the board parser accepts is appended to a fixed list. The list survives Delete and is
 * emptied only by ClearList.
 */
#include "tcp_setting_client.h"

#include "board_reply.h"

namespace engine {
namespace {

// Upper bound of datagrams GetList() takes in one go, so a sender flooding the port cannot
// keep the run thread inside it.
constexpr int kMaxDrainPerCall = 1024;

}  // namespace

bool TcpSettingClient::Create() {
    // The old receiver is dropped first, so a failed Create leaves no receiver rather than the old
    // one.
    receiver_.reset();
    platform::Socket socket = UdpReceiver::MakeBroadcastSocket();
    if (!socket.valid()) {
        return false;
    }
    receiver_ = std::make_unique<UdpReceiver>(std::move(socket), &TcpSettingClient::Deliver, this);
    return true;
}

int TcpSettingClient::Delete() {
    if (!receiver_) {
        return -1;
    }
    receiver_.reset();
    return 0;
}

bool TcpSettingClient::Request(int udpPort) {
    return receiver_ != nullptr &&
           receiver_->Broadcast(kBoardSearchRequest, sizeof kBoardSearchRequest, udpPort);
}

int TcpSettingClient::Poll() {
    return receiver_ ? receiver_->Poll() : 0;
}

bool TcpSettingClient::GetList(BoardSearchEntry** list, int* count) {
    if (list == nullptr || count == nullptr) {
        return false;
    }
    // Stops at the first poll that processed nothing, or after 1024 datagrams.
    for (int i = 0; i < kMaxDrainPerCall && Poll() > 0; ++i) {
    }
    *list = list_;
    *count = count_;
    return true;
}

void TcpSettingClient::Append(std::uint32_t ipv4, const BoardInfo& board, int tcpPort) {
    if (count_ >= kBoardSearchListMax) {
        return;
    }
    BoardSearchEntry& e = list_[count_++];
    // The entry is zeroed first so that fields not set below never keep a previous search's
    // values.
    e = BoardSearchEntry{};
    e.ipv4 = ipv4;
    e.board = board;
    e.tcpPort = tcpPort;
}

void TcpSettingClient::Deliver(void* user, std::uint32_t sender, const std::uint8_t* content,
                               std::size_t length) {
    BoardInfo board{};
    int tcpPort = 0;
    if (ParseBoardReply(content, length, board, tcpPort)) {
        static_cast<TcpSettingClient*>(user)->Append(sender, board, tcpPort);
    }
}

TcpSettingClient& TheTcpSettingClient() {
    static TcpSettingClient client;
    return client;
}

}  // namespace engine
