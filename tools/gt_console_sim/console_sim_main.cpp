// gt_console_sim: a game console on loopback for the GT driver's tests and demo.
//
//   gt_console_sim [--profile gt|gt7] [--bind 127.0.0.1] [--heartbeat-port N] [--reply-port N]
//                  [--max-seconds N] [--max-packets N]
//
// Waits for the driver's one-byte heartbeat on --bind:--heartbeat-port (default: the profile's
// port; 0 = any free port), then sends encrypted packets of the scripted drive at 60 Hz to the
// heartbeat's sender on --reply-port (default: the profile's receive port). The drive starts with
// a loading phase and pauses once a loop.
//
// The first line on standard output says where the console listens:
//   "console <address> <port> pid <pid>"
// Commands on standard input, one per line:
//   badmagic [N]  the next packet (N packets) carries a wrong magic word
//   stop      stop sending packets          send   send again
//   quit      end (also SIGTERM, SIGINT)
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "console_sim.h"
#include "gt_profile.h"
#include "platform/clock.h"
#include "platform/console_input.h"
#include "platform/process.h"
#include "platform/termination_signals.h"

namespace {

struct Options {
    gtlink::Profile profile = gtlink::kProfileGt7;
    std::string bind = "127.0.0.1";
    int heartbeatPort = -1;
    int replyPort = -1;
    int maxSeconds = 0;
    long long maxPackets = 0;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: gt_console_sim [--profile gt|gt7] [--bind ADDR] [--heartbeat-port N] "
                 "[--reply-port N] [--max-seconds N] [--max-packets N]\n");
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string v = argv[++i];
        if (a == "--profile" && (v == "gt" || v == "gt7")) {
            o.profile = v == "gt" ? gtlink::kProfileGt : gtlink::kProfileGt7;
        } else if (a == "--bind") {
            o.bind = v;
        } else if (a == "--heartbeat-port") {
            o.heartbeatPort = std::atoi(v.c_str());
        } else if (a == "--reply-port") {
            o.replyPort = std::atoi(v.c_str());
        } else if (a == "--max-seconds") {
            o.maxSeconds = std::atoi(v.c_str());
        } else if (a == "--max-packets") {
            o.maxPackets = std::atoll(v.c_str());
        } else {
            return false;
        }
    }
    return o.heartbeatPort >= -1 && o.heartbeatPort <= 65535 && o.replyPort >= -1 &&
           o.replyPort <= 65535 && o.replyPort != 0 && o.maxSeconds >= 0 && o.maxPackets >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!Parse(argc, argv, opt)) {
        Usage();
        return 2;
    }
    const auto address = platform::ParseIpv4(opt.bind.c_str());
    if (!address) {
        std::fprintf(stderr, "gt_console_sim: not an IPv4 address: %s\n", opt.bind.c_str());
        return 2;
    }
    const auto stop = platform::TerminationSignals::Install();
    if (!stop)
        return 1;

    gtsim::SimOptions so;
    so.bindAddress = *address;
    so.heartbeatPort = static_cast<std::uint16_t>(opt.heartbeatPort < 0 ? opt.profile.heartbeatPort
                                                                        : opt.heartbeatPort);
    so.replyPort =
        static_cast<std::uint16_t>(opt.replyPort < 0 ? opt.profile.receivePort : opt.replyPort);
    so.keyText = std::string(opt.profile.keyText);
    so.maxPackets = static_cast<std::uint64_t>(opt.maxPackets);
    gtsim::ConsoleSim sim(so);
    if (!sim.Open()) {
        std::fprintf(stderr, "gt_console_sim: cannot bind %s:%d\n", opt.bind.c_str(),
                     static_cast<int>(so.heartbeatPort));
        return 1;
    }
    std::printf("console %s %d pid %d\n", opt.bind.c_str(), static_cast<int>(sim.port()),
                platform::CurrentProcessId());
    std::fflush(stdout);
    sim.Start();

    const std::uint64_t start = platform::NowMs();
    bool inputOpen = true;
    std::string pending;
    for (;;) {
        if (opt.maxSeconds > 0 &&
            platform::NowMs() - start >= static_cast<std::uint64_t>(opt.maxSeconds) * 1000)
            break;
        const platform::ConsoleEvents ev = platform::WaitForConsole(*stop, inputOpen, 200);
        if (ev.stopRequested)
            break;
        if (ev.inputEnded)
            inputOpen = false;
        pending += ev.input;
        bool quit = false;
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("badmagic", 0) == 0) {
                const int count = line.size() > 9 ? std::atoi(line.c_str() + 9) : 1;
                sim.SendWrongMagic(count > 0 ? count : 1);
            } else if (line == "stop") {
                sim.SetSending(false);
            } else if (line == "send") {
                sim.SetSending(true);
            } else if (line == "quit") {
                quit = true;
            }
        }
        if (quit)
            break;
        if (pending.size() > 256)
            pending.clear();
    }
    sim.Stop();
    std::printf("sent %llu packets after %llu heartbeats\n",
                static_cast<unsigned long long>(sim.packetsSent()),
                static_cast<unsigned long long>(sim.heartbeats()));
    return 0;
}
