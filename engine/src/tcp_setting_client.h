#pragma once

#include <memory>

#include "ormcs/board_records.h"
#include "udp_receiver.h"

/// The TCP-setting exchange of the run loop's automatic TCP connection: broadcast the search
/// request, collect the boards' replies into a list of at most 32 entries, and hand the list
/// to the control program.
namespace engine {

/// Receiver and result list. Used from the run thread only; not locked.
///
/// How the replies are collected while no controller link is open (the run loop polls
/// `ormcsRecvProcMiconEX` for 1.5 s after the request): the receive poll reaches this receiver
/// through Poll() whenever the receiver is open, and GetList() first takes every reply still
/// waiting in the socket, so the list is complete however often the poll ran.
class TcpSettingClient {
  public:
    /// Replaces any receiver with a new broadcast socket. False when the socket library is not
    /// started or no socket can be made (the old receiver is closed either way).
    bool Create();
    /// Closes the receiver: -1 when none was open, else 0. The list stays.
    int Delete();
    /// True while a receiver is open.
    bool IsOpen() const { return receiver_ != nullptr; }
    /// Broadcasts the request to `udpPort` on the receiver's socket; true when all 3 bytes went.
    bool Request(int udpPort);
    /// One non-blocking receive: 1 when a datagram was processed, else 0.
    int Poll();
    /// Takes waiting replies, then exposes the list (owned here, valid until the next request
    /// or clear). False when either pointer is null.
    bool GetList(BoardSearchEntry** list, int* count);
    /// Empties the list.
    void ClearList() { count_ = 0; }

    /// Appends one board (ignored once the list holds 32 entries).
    void Append(std::uint32_t ipv4, const BoardInfo& board, int tcpPort);

  private:
    static void Deliver(void* user, std::uint32_t sender, const std::uint8_t* content,
                        std::size_t length);

    std::unique_ptr<UdpReceiver> receiver_;
    BoardSearchEntry list_[kBoardSearchListMax] = {};
    int count_ = 0;
};

/// The one TCP-setting client of the library.
TcpSettingClient& TheTcpSettingClient();

}  // namespace engine
