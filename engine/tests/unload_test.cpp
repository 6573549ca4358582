// Unloading the library with an open link releases the serial port and the TCP socket.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "ormcs/records.h"
#include "platform/pseudo_terminal.h"
#include "platform/serial_port.h"
#include "platform/tcp_stream.h"
#include "platform/thread.h"

namespace {

const std::string kLibrary = std::string(RIG_BIN_DIR) + "/libormcs.so";

using OpenFn = int (*)(const ComSetting*);

TEST(Unload, ClosesTheOpenSerialPortAndTcpSocket) {
    auto listener = platform::TcpListener::Listen(0x7F000001, 0);
    ASSERT_TRUE(listener);
    auto pty = platform::PseudoTerminal::Create();
    ASSERT_TRUE(pty);

    // TCP: the board sees the connection end when the library goes.
    void* lib = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto open = reinterpret_cast<OpenFn>(dlsym(lib, "ormcsOpenControlMiconEX"));
    ASSERT_NE(open, nullptr);
    ComSetting tcp{};
    tcp.TYPE = 1;
    tcp.TCP_IP = 0x7F000001;
    tcp.TCP_PORT = listener->port();
    ASSERT_EQ(open(&tcp), 1);
    auto peer = listener->Accept(2000);
    ASSERT_TRUE(peer);
    ASSERT_EQ(dlclose(lib), 0);
    char buf[8];
    int n = 0;
    for (int i = 0; i < 2000 && (n = peer->ReceiveNow(buf, sizeof buf)) == 0; ++i) {
        platform::SleepMs(1);
    }
    EXPECT_EQ(n, -1);

    // Serial: the exclusively held device can be opened again after the unload.
    setenv("ORMCS_SERIAL_PORTS", pty->devicePath().c_str(), 1);
    lib = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    open = reinterpret_cast<OpenFn>(dlsym(lib, "ormcsOpenControlMiconEX"));
    ComSetting serial{};
    serial.BOUDRATE = 250000;
    serial.PORT = 1;
    ASSERT_EQ(open(&serial), 1);
    EXPECT_EQ(platform::SerialPort::Open(pty->devicePath(), 250000), nullptr);  // held
    ASSERT_EQ(dlclose(lib), 0);
    EXPECT_NE(platform::SerialPort::Open(pty->devicePath(), 250000), nullptr);
    unsetenv("ORMCS_SERIAL_PORTS");
}

}  // namespace
