#include "udp_server.h"

namespace addon {

int CUDPServer::open(std::uint16_t port) {
    if (socket_.valid())
        close();
    platform::Socket s = platform::Socket::Udp();
    if (!s.valid() || !s.Bind(platform::kAnyAddress, port))
        return 0;
    socket_ = std::move(s);
    open_ = true;
    hostWaits_ = false;
    return 1;
}

int CUDPServer::setReceiveBuffer(int size) {
    if (!socket_.valid())
        return 0;
    return socket_.SetReceiveBufferSize(size) ? 1 : 0;
}

int CUDPServer::receive(std::uint8_t* buffer, int& length) {
    length = 0;
    if (!socket_.valid() || buffer == nullptr)
        return 0;
    const int ready = socket_.WaitReadable(hostWaits_ ? 0 : kWaitMs);
    if (ready < 0)
        return 0;
    if (ready == 0)
        return 1;  // time-out: success with nothing
    // Linux silently cuts a datagram to the buffer; one spare byte shows that it was longer.
    // Such a datagram is refused rather than decoded from its first kMaxDatagram bytes: it is
    // longer than every format the adapters read, so it is none of them.
    std::uint8_t scratch[kMaxDatagram + 1];
    const int n = socket_.ReceiveFrom(scratch, sizeof scratch);
    if (n < 0 || n > static_cast<int>(kMaxDatagram))
        return 0;
    for (int i = 0; i < n; ++i)
        buffer[i] = scratch[i];
    length = n;
    return 1;
}

int CUDPServer::waitDescriptor() {
    if (!socket_.valid())
        return -1;
    hostWaits_ = true;
    return socket_.fd();
}

int CUDPServer::close() {
    // Closing a descriptor on Linux releases it even when close() reports an error, so one
    // attempt is final and retrying could close a descriptor another thread was just given.
    socket_.Close();
    forwarder_.Clear();
    open_ = false;
    hostWaits_ = false;
    return 1;
}

}  // namespace addon
