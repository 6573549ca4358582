// telemetry_player: plays the built-in drive as real game output (UDP datagrams to a port, or a
// game's shared-memory blocks), records a real game's datagrams to a file, or plays such a file
// back. It can run under a game's executable name so that a game search by process finds it.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/clock.h>
#include <platform/shared_memory.h>
#include <platform/socket.h>
#include <platform/termination_signals.h>
#include <platform/thread.h>

#include "datagram_file.h"
#include "game_output.h"
#include "synthetic_drive.h"

namespace {

// Ctrl-C, SIGTERM and SIGHUP (installed in main) end the run like the end of its duration.
std::unique_ptr<platform::TerminationSignals> gSignals;
// Set by Play when its --duration runs out, so the do-while that repeats a looped recording ends
// too; Stopping() joins it with the installed signals.
std::atomic<bool> gStop{false};

// Until main installs the signals, gSignals is empty and only gStop counts.
bool Stopping() {
    return gStop || (gSignals && gSignals->StopRequested());
}

// Filled only by Parse. The port stays -1 when no option or default sets it, and Record and Play
// then refuse it with exit code 2.
struct Options {
    std::string mode;
    std::string host = "127.0.0.1";
    int port = -1;
    double rate = 60.0;
    double duration = 0.0;  // 0 = until stopped
    std::string processName;
    std::string file;
    bool loop = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: telemetry_player [options] MODE\n"
                 "modes that send the built-in drive:\n"
                 "  f1           F1 2020 motion packets, with car telemetry packets between and a\n"
                 "               participants packet (the player's team) every second\n"
                 "  codemasters  the older Codemasters datagram (DiRT, GRID, F1 2010-2019); the\n"
                 "               gear and port follow --process-name (F1_2010.exe .. F1_2019.exe\n"
                 "               send the gear plus one; factory port 30777, 20777 for the newer\n"
                 "               titles)\n"
                 "  forza        Forza data-out\n"
                 "  kartkraft    KartKraft frames\n"
                 "  ac           Assetto Corsa shared memory (acpmf_physics/graphics/static)\n"
                 "  race07       RACE 07 shared memory ($Race$)\n"
                 "  iracing      iRacing SDK shared memory (IRSDKMemMapFileName)\n"
                 "other modes:\n"
                 "  record       write the datagrams arriving on --port to --file\n"
                 "  play         send the datagrams of --file to --host:--port as recorded\n"
                 "options:\n"
                 "  --port N           UDP port (default: the game's factory port)\n"
                 "  --host ADDR        destination address (default 127.0.0.1)\n"
                 "  --rate HZ          samples per second (default 60)\n"
                 "  --duration S       stop after S seconds (default: run until stopped)\n"
                 "  --process-name N   run under the executable name N (e.g. F1_2020.exe)\n"
                 "  --file PATH        recording to write or play\n"
                 "  --loop             play the recording again and again\n");
}

// Walks argv once, and each option that takes a value consumes the next argument through value(),
// which advances i. An option given last without its value fails its own test and falls to the
// final else, since it starts with '-'. So do an unknown option and a second bare word such as `f1
// forza`.
std::optional<Options> Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--port" && (v = value())) {
            o.port = std::atoi(v);
        } else if (a == "--host" && (v = value())) {
            o.host = v;
        } else if (a == "--rate" && (v = value())) {
            o.rate = std::atof(v);
        } else if (a == "--duration" && (v = value())) {
            o.duration = std::atof(v);
        } else if (a == "--process-name" && (v = value())) {
            o.processName = v;
        } else if (a == "--file" && (v = value())) {
            o.file = v;
        } else if (a == "--loop") {
            o.loop = true;
        } else if (!a.empty() && a[0] != '-' && o.mode.empty()) {
            o.mode = a;
        } else {
            return std::nullopt;
        }
    }
    // atof returns 0 for text that is not a number, so `--rate abc` is refused here, as is a NaN
    // rate, which fails `> 0.0`. The 1000 Hz cap keeps the period at 1 ms or more.
    if (o.mode.empty() || !(o.rate > 0.0 && o.rate <= 1000.0) || o.duration < 0.0) {
        return std::nullopt;
    }
    // Only the four UDP drive modes get a default port; record and play must be given --port. The
    // older datagram takes its port from the title that --process-name names, and an empty name
    // gives the default form's port.
    if (o.port < 0) {
        if (o.mode == "f1")
            o.port = 20777;
        if (o.mode == "codemasters")
            o.port = player::CodemastersGameFor(o.processName).factoryPort;
        if (o.mode == "forza")
            o.port = 30777;
        if (o.mode == "kartkraft")
            o.port = 5000;
    }
    return o;
}

/// Runs `tick` at the chosen rate until the duration is over or a signal arrives. `tick`
/// receives the seconds since the start.
template <typename Tick>
void RunAtRate(const Options& o, Tick tick) {
    // Tick n is due at start plus n periods, computed from the count rather than by adding sleeps,
    // so rounding and slow ticks do not pile up. At 60 Hz the period is 16.67 ms, and tick 3 is
    // due 50 ms after the start. A late tick gets no sleep, so later ticks follow at once until
    // the schedule is met.
    const std::uint64_t start = platform::NowMs();
    const double periodMs = 1000.0 / o.rate;
    for (std::uint64_t n = 0; !Stopping(); ++n) {
        // Drive time is n periods, not the wall clock, so each sample advances exactly 1/rate s.
        // With --rate 100 --duration 20, exactly 2000 ticks run, the last at 19.99 s.
        const double elapsed = n * periodMs / 1000.0;
        if (o.duration > 0.0 && elapsed >= o.duration)
            break;
        tick(elapsed);
        const auto due = start + static_cast<std::uint64_t>((n + 1) * periodMs);
        const std::uint64_t now = platform::NowMs();
        if (due > now)
            platform::SleepMs(static_cast<int>(due - now));
    }
}

// Returns 2 for an address ParseIpv4 rejects or a port outside 1..65535, 1 when no socket can be
// made, and 0 once RunAtRate ends.
int SendDrive(const Options& o) {
    const auto address = platform::ParseIpv4(o.host.c_str());
    if (!address || o.port <= 0 || o.port > 65535) {
        std::fprintf(stderr, "telemetry_player: bad destination %s:%d\n", o.host.c_str(), o.port);
        return 2;
    }
    platform::Socket socket = platform::Socket::Udp();
    if (!socket.valid())
        return 1;
    const auto port = static_cast<std::uint16_t>(o.port);
    const player::SyntheticDrive drive;
    // Looked up in every mode, but only the older datagram uses it.
    const bool gearPlusOne = player::CodemastersGameFor(o.processName).gearPlusOne;
    auto send = [&](const std::vector<std::uint8_t>& d) {
        socket.SendTo(d.data(), d.size(), *address, port);
    };
    // Starting at 0 makes the first tick send the participants packet before any motion packet, so
    // a listener knows the player's team from its first sample.
    double nextParticipants = 0.0;
    RunAtRate(o, [&](double t) {
        const player::DriveState s = drive.At(t);
        if (o.mode == "f1") {
            // The game names the cars about every five seconds; once a second shows a change
            // of car soon after it happens.
            if (t >= nextParticipants) {
                send(player::EncodeF1ParticipantsPacket(s));
                nextParticipants = t + 1.0;
            }
            // Telemetry goes out before motion: the decoder keeps speed, gear and engine rate from
            // it and attaches them to the motion packet that follows.
            send(player::EncodeF1TelemetryPacket(s));
            send(player::EncodeF1MotionPacket(s));
        } else if (o.mode == "codemasters") {
            send(player::EncodeCodemastersDatagram(s, gearPlusOne));
        } else if (o.mode == "forza") {
            send(player::EncodeForzaDatagram(s));
        } else {
            // Only kartkraft reaches this branch, since main calls SendDrive just for the four UDP
            // modes.
            send(player::EncodeKartKraftFrame(s));
        }
    });
    return 0;
}

// Logs the name of a block that cannot be created and returns the empty pointer, so each caller
// only checks for null and returns 1.
std::unique_ptr<platform::SharedMemory> CreateBlock(const char* name, std::size_t size) {
    auto block = platform::SharedMemory::Create(name, size);
    if (!block)
        std::fprintf(stderr, "telemetry_player: cannot create shared memory %s\n", name);
    return block;
}

// Each block stays open for the whole run because its owning pointer lives until this function
// returns. The final branch serves iracing, the only other mode main sends here.
int PublishDrive(const Options& o) {
    const player::SyntheticDrive drive;
    if (o.mode == "ac") {
        auto statics = CreateBlock("Local\\acpmf_static", player::kAcStaticBytes);
        auto physics = CreateBlock("Local\\acpmf_physics", player::kAcPhysicsBytes);
        auto graphics = CreateBlock("Local\\acpmf_graphics", player::kAcGraphicsBytes);
        if (!statics || !physics || !graphics)
            return 1;
        RunAtRate(o, [&](double t) {
            player::WriteAcPages(drive.At(t), static_cast<std::uint8_t*>(physics->data()),
                                 static_cast<std::uint8_t*>(graphics->data()),
                                 static_cast<std::uint8_t*>(statics->data()));
        });
    } else if (o.mode == "race07") {
        auto block = CreateBlock("$Race$", player::kRace07Bytes);
        if (!block)
            return 1;
        RunAtRate(o, [&](double t) {
            player::WriteRace07Block(drive.At(t), static_cast<std::uint8_t*>(block->data()));
        });
    } else {
        auto block = CreateBlock("Local\\IRSDKMemMapFileName", player::kIRacingBytes);
        if (!block)
            return 1;
        player::IRacingWriter writer(static_cast<std::uint8_t*>(block->data()));
        RunAtRate(o, [&](double t) { writer.Write(drive.At(t)); });
        // Called once the run ends by duration or signal, while the block is still open.
        writer.Disconnect();
    }
    return 0;
}

// Returns 2 without a message when --file or --port is missing. The file is truncated, so an
// earlier recording of that name is lost even if nothing arrives.
int Record(const Options& o) {
    if (o.file.empty() || o.port <= 0 || o.port > 65535)
        return 2;
    platform::Socket socket = platform::Socket::Udp();
    if (!socket.valid() || !socket.Bind(INADDR_ANY, static_cast<std::uint16_t>(o.port))) {
        std::fprintf(stderr, "telemetry_player: cannot listen on port %d\n", o.port);
        return 1;
    }
    std::ofstream out(o.file, std::ios::binary | std::ios::trunc);
    if (!out || !player::WriteFileHeader(out))
        return 1;
    // Printed only after the socket is bound and the header written. The flush matters because
    // standard output to a pipe is buffered, and a reader waiting for this line would not see it.
    std::printf("listening on port %d\n", o.port);
    std::fflush(stdout);
    const std::uint64_t start = platform::NowMs();
    std::vector<std::uint8_t> buffer(player::kMaxRecordedDatagram + 1);
    std::size_t count = 0;
    for (;;) {
        const std::uint64_t now = platform::NowMs();
        // Measured on the wall clock since listening began, unlike the tick count RunAtRate uses.
        const bool over = Stopping() || (o.duration > 0.0 && now - start >= o.duration * 1000.0);
        // Once stopped, what is already queued is still written, then recording ends.
        if (!over && socket.WaitReadable(100) <= 0)
            continue;
        // Once `over` is set, each pass reads without waiting, and the loop breaks at the first
        // read that returns no datagram.
        const int n = socket.ReceiveFrom(buffer.data(), buffer.size());
        if (n <= 0) {
            if (over)
                break;
            continue;
        }
        player::RecordedDatagram d;
        // Each record keeps its arrival time in milliseconds since listening began, as a 32-bit
        // value, and Play paces its sends by these times.
        d.timeMs = static_cast<std::uint32_t>(platform::NowMs() - start);
        d.bytes.assign(buffer.begin(), buffer.begin() + n);
        if (!player::WriteDatagram(out, d))
            return 1;
        ++count;
    }
    out.flush();
    std::fprintf(stderr, "telemetry_player: recorded %zu datagrams\n", count);
    // The stream state after the flush decides the exit code, so a write that failed late still
    // gives 1.
    return out ? 0 : 1;
}

// Returns 2 for a missing file, an unparsable host or a bad port, and 1 when the file lacks the
// header. The end of the recording, a damaged record or a stop all return 0.
int Play(const Options& o) {
    const auto address = platform::ParseIpv4(o.host.c_str());
    if (o.file.empty() || !address || o.port <= 0 || o.port > 65535)
        return 2;
    platform::Socket socket = platform::Socket::Udp();
    if (!socket.valid())
        return 1;
    // `begin` measures --duration across all passes, while `start` restarts with each pass so
    // every pass keeps the recorded spacing.
    const std::uint64_t begin = platform::NowMs();
    do {
        std::ifstream in(o.file, std::ios::binary);
        if (!in || !player::ReadFileHeader(in)) {
            std::fprintf(stderr, "telemetry_player: %s is not a recording\n", o.file.c_str());
            return 1;
        }
        const std::uint64_t start = platform::NowMs();
        std::size_t count = 0;
        while (!Stopping()) {
            const auto d = player::ReadDatagram(in);
            if (!d)
                break;
            const std::uint64_t due = start + d->timeMs;
            // Sleeps in pieces of at most 50 ms so a stop is noticed quickly. A datagram recorded
            // at 120 ms and reached at 30 ms waits 50 ms, then 40 ms.
            for (std::uint64_t now = platform::NowMs(); now < due && !Stopping();
                 now = platform::NowMs()) {
                platform::SleepMs(static_cast<int>(std::min<std::uint64_t>(due - now, 50)));
            }
            // Setting gStop also ends the do-while, so a --duration shorter than the recording
            // cuts playback even with --loop.
            if (o.duration > 0.0 && platform::NowMs() - begin >= o.duration * 1000.0) {
                gStop = true;
                break;
            }
            socket.SendTo(d->bytes.data(), d->bytes.size(), *address,
                          static_cast<std::uint16_t>(o.port));
            ++count;
        }
        if (count == 0)
            break;  // an empty recording would loop without pause
    } while (o.loop && !Stopping());
    return 0;
}

/// Starts this program again with `name` as argv[0], so that the process list shows it as that
/// game (the list takes the base name of argv[0], split on '/' and '\', as Wine shows games).
void RenameProcess(int argc, char** argv, const std::string& name) {
    // The new image runs main again with the same arguments, --process-name included. The
    // variable, set before execv and inherited, keeps that image from restarting once more.
    if (std::getenv("ORMCS_PLAYER_RENAMED") != nullptr)
        return;  // already done
    setenv("ORMCS_PLAYER_RENAMED", "1", 1);
    std::vector<char*> args(argv, argv + argc);
    args[0] = const_cast<char*>(name.c_str());
    args.push_back(nullptr);
    // On success execv does not return; on failure the run goes on under the old name.
    execv("/proc/self/exe", args.data());
    std::perror("telemetry_player: cannot restart under the new name");
}

}  // namespace

// Parse runs before the rename so the first image reports bad options. The signals are installed
// afterwards, in the image that keeps running.
int main(int argc, char** argv) {
    const auto options = Parse(argc, argv);
    if (!options) {
        Usage();
        return 2;
    }
    if (!options->processName.empty())
        RenameProcess(argc, argv, options->processName);
    gSignals = platform::TerminationSignals::Install();

    const std::string& m = options->mode;
    if (m == "f1" || m == "codemasters" || m == "forza" || m == "kartkraft") {
        return SendDrive(*options);
    }
    if (m == "ac" || m == "race07" || m == "iracing")
        return PublishDrive(*options);
    if (m == "record")
        return Record(*options);
    if (m == "play")
        return Play(*options);
    Usage();
    return 2;
}
