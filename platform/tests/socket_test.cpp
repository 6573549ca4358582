/*
 * Exercises Socket over loopback: a UDP datagram and its sender address, a TCP exchange through
 * listen, accept and a peer close, and a refused connect. It also checks broadcasts to the address
 * that BroadcastAddress takes from ORMCS_BROADCAST_ADDR. Receives return 0 when nothing waits, so
 * the tests either wait with WaitReadable first or poll through ReceiveBounded.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <stdlib.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace platform {
namespace {

constexpr in_addr_t kLoopback = 0x7F000001;

// ReceiveFrom returns 0 when nothing has arrived, so this retries every 5 ms for at most 200
// tries, about one second. Any other result, data or a negative error, is passed back at once; 0
// means nothing came in that time.
int ReceiveBounded(Socket& s, char* buf, size_t size, in_addr_t* from = nullptr) {
    for (int i = 0; i < 200; ++i) {
        int n = s.ReceiveFrom(buf, size, from);
        if (n != 0)
            return n;
        SleepMs(5);
    }
    return 0;
}

TEST(Socket, UdpDatagramOverLoopback) {
    Socket rx = Socket::Udp();
    ASSERT_TRUE(rx.valid());
    // Port 0 lets the system pick a free port, which LocalPort then reports.
    ASSERT_TRUE(rx.Bind(kLoopback, 0));
    uint16_t port = rx.LocalPort();
    ASSERT_NE(port, 0);

    char buf[16];
    EXPECT_EQ(rx.ReceiveFrom(buf, sizeof buf), 0) << "nothing waiting returns at once";

    Socket tx = Socket::Udp();
    ASSERT_EQ(tx.SendTo("ping", 4, kLoopback, port), 4);
    in_addr_t from = 0;
    ASSERT_EQ(ReceiveBounded(rx, buf, sizeof buf, &from), 4);
    EXPECT_EQ(std::memcmp(buf, "ping", 4), 0);
    EXPECT_EQ(from, kLoopback);

    // Moving hands over the descriptor; the moved-from socket owns nothing.
    int fd = rx.fd();
    Socket moved(std::move(rx));
    EXPECT_EQ(moved.fd(), fd);
    EXPECT_FALSE(rx.valid());
}

TEST(Socket, TcpConnectSendReceiveAndPeerClose) {
    Socket server = Socket::Tcp();
    ASSERT_TRUE(server.Bind(kLoopback, 0));
    ASSERT_TRUE(server.Listen());
    Socket client = Socket::Tcp();
    ASSERT_TRUE(client.Connect(kLoopback, server.LocalPort(), 2000));
    // The listener turns readable once a connection is pending, so the Accept that follows has one
    // to take.
    ASSERT_EQ(server.WaitReadable(2000), 1);
    Socket peer = server.Accept();
    ASSERT_TRUE(peer.valid());

    char buf[8];
    EXPECT_EQ(peer.Receive(buf, sizeof buf), 0) << "nothing waiting returns at once";
    ASSERT_EQ(client.Send("\x02"
                          "AB\x03",
                          4),
              4);
    ASSERT_EQ(peer.WaitReadable(2000), 1);
    ASSERT_EQ(peer.Receive(buf, sizeof buf), 4);
    EXPECT_EQ(std::memcmp(buf,
                          "\x02"
                          "AB\x03",
                          4),
              0);

    peer.Close();
    ASSERT_EQ(client.WaitReadable(2000), 1);
    // Receive reports the closed peer as -1, distinct from the 0 it returns when nothing is
    // waiting.
    EXPECT_EQ(client.Receive(buf, sizeof buf), -1) << "peer closed";
    // Sending into a closed connection fails without killing the process by SIGPIPE.
    int result = 0;
    // The first sends can still be taken locally before the peer's reset arrives, so this sends up
    // to 100 times until one fails.
    for (int i = 0; i < 100 && result >= 0; ++i)
        result = client.Send("x", 1);
    EXPECT_EQ(result, -1);
}

TEST(Socket, ConnectToClosedPortFails) {
    Socket probe = Socket::Tcp();
    ASSERT_TRUE(probe.Bind(kLoopback, 0));
    uint16_t port = probe.LocalPort();  // bound but not listening: connections are refused
    Socket client = Socket::Tcp();
    EXPECT_FALSE(client.Connect(kLoopback, port, 2000));
}

TEST(Socket, BroadcastGoesToTheConfiguredAddress) {
    // The test environment points broadcasts at the loopback network.
    ASSERT_EQ(BroadcastAddress(), 0x7FFFFFFFu);
    Socket rx = Socket::Udp();
    // Binding to INADDR_ANY lets a datagram sent to the broadcast address be delivered here.
    ASSERT_TRUE(rx.Bind(INADDR_ANY, 0));
    Socket tx = Socket::Udp();
    // Sending to a broadcast address needs this option set first.
    ASSERT_TRUE(tx.SetBroadcast());
    ASSERT_EQ(tx.SendTo("b", 1, BroadcastAddress(), rx.LocalPort()), 1);
    char buf[4];
    EXPECT_EQ(ReceiveBounded(rx, buf, sizeof buf), 1);
}

TEST(Socket, BroadcastAddressFallsBackToAllOnes) {
    ::unsetenv("ORMCS_BROADCAST_ADDR");
    EXPECT_EQ(BroadcastAddress(), 0xFFFFFFFFu);
    // None of these parses as a full dotted IPv4 address: a word, the short 127.1 form, an octet
    // over 255 and an IPv6 address.
    for (const char* bad : {"not-an-address", "127.1", "300.1.1.1", "::1"}) {
        ::setenv("ORMCS_BROADCAST_ADDR", bad, 1);
        EXPECT_EQ(BroadcastAddress(), 0xFFFFFFFFu) << bad;
    }
    ::setenv("ORMCS_BROADCAST_ADDR", "127.0.0.255", 1);
    EXPECT_EQ(BroadcastAddress(), 0x7F0000FFu);
    ::setenv("ORMCS_BROADCAST_ADDR", "127.255.255.255", 1);
}

TEST(Socket, StartupFailureCanBeSimulated) {
    EXPECT_TRUE(SocketsStarted());
    SetSocketsStartupFailureForTesting(true);
    EXPECT_FALSE(SocketsStarted());
    // Clearing the flag again lets later tests see sockets as started.
    SetSocketsStartupFailureForTesting(false);
    EXPECT_TRUE(SocketsStarted());
}

}  // namespace
}  // namespace platform
