// board_sim: a controller board on a pseudo-terminal or TCP, for tests and the demo.
//
//   board_sim [--pty | --tcp] [--host 127.0.0.1] [--port 60177] [--version 105] [--silent]
//             [--out FILE|-] [--max-seconds N] [--discovery-port N]
//
// The first line on standard output says where the board is:
//   "pty <device path> pid <pid>"  or  "tcp <address> <port> pid <pid>"
// (again after a dropped pseudo-terminal is replaced). Every frame received is written as one
// JSON line to --out (default: standard output).
//
// With --discovery-port the board also answers the network search request on that UDP port
// (0 = any free port) with its version and TCP port, and a second line says where:
//   "discovery <udp port>"
// Several simulators may answer on one port (give the later ones the port the first reported).
//
// Faults on command, from standard input (one per line) or by signal:
//   drop      close the connection (TCP) or replace the pseudo-terminal      (SIGUSR1)
//   silent    stop answering (frames are still decoded)                       (SIGUSR2 toggles)
//   answer    answer again
//   version X answer version requests with the three characters X
//   quit      end                                                    (SIGTERM, SIGINT, SIGHUP)
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board_sim_core.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/pseudo_terminal.h"
#include "platform/socket.h"
#include "platform/tcp_stream.h"
#include "platform/termination_signals.h"
#include "platform/thread.h"

namespace {

// The fault signals, which the platform's stop handling does not cover.
volatile std::sig_atomic_t gDrop = 0;
volatile std::sig_atomic_t gToggleSilent = 0;

void OnDrop(int) {
    gDrop = 1;
}
void OnToggleSilent(int) {
    gToggleSilent = 1;
}

struct Options {
    bool tcp = false;
    std::string host = "127.0.0.1";
    int port = 60177;
    std::string version = "105";
    bool silent = false;
    std::string out = "-";
    int maxSeconds = 0;
    int discoveryPort = -1;  // UDP port of the search answer; -1 = do not answer
};

void Usage() {
    std::fprintf(stderr,
                 "usage: board_sim [--pty | --tcp] [--host ADDR] [--port N] [--version XYZ] "
                 "[--silent] [--out FILE|-] [--max-seconds N] [--discovery-port N]\n");
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--tcp") {
            o.tcp = true;
        } else if (a == "--pty") {
            o.tcp = false;
        } else if (a == "--silent") {
            o.silent = true;
        } else if (a == "--host" && hasValue) {
            o.host = argv[++i];
        } else if (a == "--port" && hasValue) {
            o.port = std::atoi(argv[++i]);
        } else if (a == "--version" && hasValue) {
            o.version = argv[++i];
        } else if (a == "--out" && hasValue) {
            o.out = argv[++i];
        } else if (a == "--max-seconds" && hasValue) {
            o.maxSeconds = std::atoi(argv[++i]);
        } else if (a == "--discovery-port" && hasValue) {
            o.discoveryPort = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return o.port >= 0 && o.port <= 65535 && o.version.size() == 3 && o.discoveryPort >= -1 &&
           o.discoveryPort <= 65535;
}

// Commands typed on standard input, handed to the main loop.
class CommandQueue {
  public:
    void Push(std::string c) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(std::move(c));
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        out.swap(items_);
        return out;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> items_;
};

void Announce(const std::string& text) {
    std::printf("%s pid %d\n", text.c_str(), platform::CurrentProcessId());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!Parse(argc, argv, opt)) {
        Usage();
        return 2;
    }
    // SIGTERM, SIGINT and SIGHUP end the loop as "quit" does; SIGPIPE is ignored.
    const auto stopSignals = platform::TerminationSignals::Install();
    std::signal(SIGUSR1, OnDrop);
    std::signal(SIGUSR2, OnToggleSilent);

    std::ofstream file;
    std::ostream* out = &std::cout;
    if (opt.out != "-") {
        file.open(opt.out, std::ios::out | std::ios::trunc);
        if (!file) {
            std::fprintf(stderr, "board_sim: cannot write %s\n", opt.out.c_str());
            return 1;
        }
        out = &file;
    }

    board_sim::BoardProtocol protocol;
    protocol.SetVersion(opt.version);
    protocol.SetSilent(opt.silent);

    std::unique_ptr<platform::PseudoTerminal> pty;
    std::unique_ptr<platform::TcpListener> listener;
    std::unique_ptr<platform::TcpStream> conn;
    if (opt.tcp) {
        const auto addr = platform::ParseIpv4(opt.host.c_str());
        if (!addr) {
            std::fprintf(stderr, "board_sim: bad address %s\n", opt.host.c_str());
            return 2;
        }
        listener = platform::TcpListener::Listen(*addr, static_cast<std::uint16_t>(opt.port));
        if (!listener) {
            std::fprintf(stderr, "board_sim: cannot listen on %s:%d\n", opt.host.c_str(), opt.port);
            return 1;
        }
        Announce("tcp " + opt.host + " " + std::to_string(listener->port()));
    } else {
        pty = platform::PseudoTerminal::Create();
        if (!pty) {
            std::fprintf(stderr, "board_sim: cannot create a pseudo-terminal\n");
            return 1;
        }
        Announce("pty " + pty->devicePath());
    }

    // The search answer: a UDP socket on any address, so the broadcast request reaches it.
    // Address reuse lets several simulators share one search port, as boards on one network do;
    // Linux hands a copy of each broadcast to every socket bound to the port this way.
    platform::Socket discovery;
    if (opt.discoveryPort >= 0) {
        discovery = platform::Socket::Udp();
        if (!discovery.valid() || !discovery.SetReuseAddress() ||
            !discovery.Bind(0, static_cast<std::uint16_t>(opt.discoveryPort))) {
            std::fprintf(stderr, "board_sim: cannot bind UDP port %d\n", opt.discoveryPort);
            return 1;
        }
        std::printf("discovery %d\n", static_cast<int>(discovery.LocalPort()));
        std::fflush(stdout);
    }
    const int answeredTcpPort = listener ? listener->port() : opt.port;

    CommandQueue commands;
    std::atomic<bool> stdinOpen{true};
    // Reads commands until end of input; detached because a blocked read of a terminal cannot
    // be interrupted portably, and the process ends right after the main loop anyway.
    std::thread([&commands, &stdinOpen] {
        std::string line;
        while (std::getline(std::cin, line)) {
            commands.Push(line);
        }
        stdinOpen = false;
    }).detach();

    const std::uint64_t start = platform::NowMs();
    std::uint64_t seq = 0;
    std::vector<board_sim::ReceivedFrame> frames;
    std::string reply;
    std::uint8_t buf[512];

    bool quit = false;
    while (!quit && !(stopSignals && stopSignals->StopRequested())) {
        for (const std::string& c : commands.Take()) {
            if (c == "quit") {
                quit = true;
            } else if (c == "drop") {
                gDrop = 1;
            } else if (c == "silent") {
                protocol.SetSilent(true);
            } else if (c == "answer") {
                protocol.SetSilent(false);
            } else if (c.rfind("version ", 0) == 0 && c.size() == 11) {
                protocol.SetVersion(c.substr(8));
            }
        }
        if (gToggleSilent != 0) {
            gToggleSilent = 0;
            protocol.SetSilent(!protocol.silent());
        }
        if (gDrop != 0) {
            gDrop = 0;
            protocol.Reset();
            if (opt.tcp) {
                if (conn) {
                    conn->ShutdownBoth();
                    conn.reset();
                }
            } else {
                pty = platform::PseudoTerminal::Create();
                if (!pty) {
                    return 1;
                }
                Announce("pty " + pty->devicePath());
            }
        }
        if (opt.maxSeconds > 0 &&
            platform::NowMs() - start > static_cast<std::uint64_t>(opt.maxSeconds) * 1000) {
            break;
        }

        if (discovery.valid()) {
            std::uint8_t request[64];
            in_addr_t from = 0;
            std::uint16_t fromPort = 0;
            const int got = discovery.ReceiveFrom(request, sizeof request, &from, &fromPort);
            if (got > 0 && !protocol.silent() &&
                board_sim::IsDiscoveryRequest(request, static_cast<std::size_t>(got))) {
                const std::string answer = board_sim::DiscoveryReply(opt.version, answeredTcpPort);
                discovery.SendTo(answer.data(), answer.size(), from, fromPort);
            }
        }

        int n = 0;
        if (opt.tcp) {
            if (!conn) {
                conn = listener->Accept(0);
                protocol.Reset();
            }
            if (conn) {
                n = conn->ReceiveNow(buf, sizeof buf);
                if (n < 0) {
                    conn.reset();
                    n = 0;
                }
            }
        } else {
            n = pty->Read(buf, sizeof buf);
            if (n < 0) {
                n = 0;
            }
        }
        if (n == 0) {
            platform::SleepMs(1);
            continue;
        }
        frames.clear();
        reply.clear();
        protocol.Feed(buf, static_cast<std::size_t>(n), frames, reply);
        for (const auto& f : frames) {
            *out << board_sim::ToJson(f, ++seq) << '\n';
        }
        out->flush();
        if (!reply.empty()) {
            if (opt.tcp && conn) {
                conn->SendAll(reply.data(), reply.size());
            } else if (pty) {
                pty->Write(reply.data(), reply.size(), 100);
            }
        }
    }
    out->flush();
    std::fflush(stdout);
    // Skip static destructors: the stdin reader may still be blocked in a read.
    std::_Exit(0);
}
