// Whole-program probe of the run loop (a plain program, not a micro-benchmark):
//   1. tick timing and processing latency: the run loop in this process with the real engine
//      library, a test addon that delivers a sample on every call, GAME_SAMPLING 10 ms, once on
//      TCP and once on a serial line (a pseudo-terminal) to the board simulator (a separate
//      process). The time from the sample to the last byte handed to the link is split into the
//      program's part (sample -> engine call) and the engine's (computation and write).
//      Beside the run loop, on threads of their own and during the same seconds (so that they
//      see the same load and the same host), the machine's own limits: the wake-up error of a
//      bare absolute-deadline sleep loop, and the time a bare send of one tick's bytes to a
//      loopback TCP connection takes;
//   2. CPU used by rigCTL-console (percent of one core, the nanoseconds its threads ran from
//      /proc/<pid>/task/*/schedstat) while it waits for a game and while it sends at
//      GAME_SAMPLING 10 ms, on TCP and on the serial line.
// Every figure is printed per run and as median [min .. max] over the runs.
//
//   run_loop_probe [--seconds S] [--runs N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ormcs/ormcs.h>

#include "core/addon_registry.h"
#include "core/ini_settings_store.h"
#include "core/ormcs_engine.h"
#include "core/process_operation.h"
#include "fake_addon/fake_addon_state.h"
#include "platform/dynamic_library.h"
#include "platform/message_registry.h"
#include "platform/thread.h"
#include "settings/hardware_setting_files.h"

namespace fs = std::filesystem;

namespace {

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The real engine, with the time of every cueing step recorded.
class TimingEngine final : public core::EngineApi {
  public:
    explicit TimingEngine(FakeAddonState* addon) : addon_(addon) { ticks_.reserve(200000); }
    struct Tick {
        long long start, end, sampleReturned;
    };
    std::vector<Tick> Take() {
        std::vector<Tick> fresh;
        fresh.reserve(200000);
        std::lock_guard lock(mutex_);
        fresh.swap(ticks_);
        return fresh;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        ticks_.clear();
    }
    int SendControlMicon(const double* m, const VehicleStatus* s, const BoardInfo* b, int f,
                         double* slip) override {
        const long long t0 = NowNs();
        const long long sample = addon_->lastReturnNs.load();
        const int r = real_.SendControlMicon(m, s, b, f, slip);
        const long long t1 = NowNs();
        std::lock_guard lock(mutex_);
        if (ticks_.size() < ticks_.capacity())
            ticks_.push_back({t0, t1, sample});
        return r;
    }
    // Everything else goes straight to the library.
    int OpenControlMiconEX(const ComSetting* c) override { return real_.OpenControlMiconEX(c); }
    int CloseControlMiconEX() override { return real_.CloseControlMiconEX(); }
    int ReqIsControlMiconEX(int t) override { return real_.ReqIsControlMiconEX(t); }
    int ReqVerControlMiconEX(int t) override { return real_.ReqVerControlMiconEX(t); }
    void ClearResDataControlMiconEX() override { real_.ClearResDataControlMiconEX(); }
    int GetResDataControlMiconEX(ResponseRecord* o) override {
        return real_.GetResDataControlMiconEX(o);
    }
    int RecvProcMiconEX() override { return real_.RecvProcMiconEX(); }
    int SendControlMiconDefPos(const BoardInfo* b, int f) override {
        return real_.SendControlMiconDefPos(b, f);
    }
    int SetStateControlMicon(const BodySetting* a, const ChairSetting* b, const BodyBaseSetting* c,
                             const ShiftShockSetting* d) override {
        return real_.SetStateControlMicon(a, b, c, d);
    }
    int SendPublicControlMiconActuator(const AxisCommand* a) override {
        return real_.SendPublicControlMiconActuator(a);
    }
    int GetStateControlMiconEX(ControllerState* s, SlaveTable* t) override {
        return real_.GetStateControlMiconEX(s, t);
    }
    int GetSentTargetsControlMiconEX(SentTargets* out) override {
        return real_.GetSentTargetsControlMiconEX(out);
    }
    int SendInternal(int p, const InternalOutRecord* r) override {
        return real_.SendInternal(p, r);
    }
    int CreateUDPClient() override { return real_.CreateUDPClient(); }
    int DeleteUDPClient() override { return real_.DeleteUDPClient(); }
    int ReqTCPSetting(int p) override { return real_.ReqTCPSetting(p); }
    int GetResTCPSettingData(BoardSearchEntry** l, int* c) override {
        return real_.GetResTCPSettingData(l, c);
    }
    void DelResTCPSettingData() override { real_.DelResTCPSettingData(); }
    void StopECat() override { real_.StopECat(); }
    int GetSlaveCntECat() override { return real_.GetSlaveCntECat(); }
    int IsSETONECat() override { return real_.IsSETONECat(); }
    int GetSlaveCntMNet() override { return real_.GetSlaveCntMNet(); }
    int GetSetonSlaveCntMNet() override { return real_.GetSetonSlaveCntMNet(); }
    int IsEMGMNet() override { return real_.IsEMGMNet(); }

  private:
    core::OrmcsEngine real_;
    FakeAddonState* addon_;
    std::mutex mutex_;
    std::vector<Tick> ticks_;
};

struct Child {
    pid_t pid = -1;
    Child(const std::vector<std::string>& argv, const fs::path& out) {
        std::fflush(nullptr);  // a forked copy must not write our buffered output again
        pid = ::fork();
        if (pid == 0) {
            FILE* f = std::freopen(out.c_str(), "w", stdout);
            (void)f;
            ::dup2(STDOUT_FILENO, STDERR_FILENO);
            std::vector<char*> a;
            for (const auto& s : argv)
                a.push_back(const_cast<char*>(s.c_str()));
            a.push_back(nullptr);
            ::execv(a[0], a.data());
            ::_exit(127);
        }
    }
    ~Child() {
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// A process that carries the game's executable name.
pid_t SpawnNamed(const std::string& name) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sleep", name.c_str(), "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// CPU time of a process in clock ticks (10 ms each), from /proc/<pid>/stat: the fallback when
// the kernel offers no scheduler statistics.
double CpuSecondsFromStat(pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// CPU time of a process in nanoseconds: the first field of each of its threads'
// /proc/<pid>/task/<tid>/schedstat (time spent on a CPU), summed. /proc/<pid>/stat counts in
// clock ticks, one of which is 0.2 % of a core over a 5 s window - too coarse for an idle
// program. A thread that ended between two readings takes its time with it, so readings are
// taken while the program's threads stay the same (connected, searching or sending).
double CpuSeconds(pid_t pid) {
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code ec;
    unsigned long long ns = 0;
    bool any = false;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::istringstream in(ReadFile(task.path() / "schedstat"));
        unsigned long long onCpu = 0;
        if (in >> onCpu) {
            ns += onCpu;
            any = true;
        }
    }
    return any ? static_cast<double>(ns) / 1e9 : CpuSecondsFromStat(pid);
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
    return v[i];
}

// "median [min .. max]" of @p v with @p fmt for each number.
std::string Spread(const std::vector<double>& v, const char* fmt) {
    if (v.empty())
        return "-";
    char a[32], b[32], c[32];
    std::snprintf(a, sizeof a, fmt, Percentile(v, 0.5));
    std::snprintf(b, sizeof b, fmt, *std::min_element(v.begin(), v.end()));
    std::snprintf(c, sizeof c, fmt, *std::max_element(v.begin(), v.end()));
    return std::string(a) + " [" + b + " .. " + c + "]";
}

void AddNs(timespec& t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}

// The machine's limit for tick timing: a bare loop that sleeps to absolute 10 ms deadlines with
// clock_nanosleep(TIMER_ABSTIME), on a thread of the run thread's scheduling class, for
// @p seconds. Returns each wake-up's lateness in ms.
std::vector<double> BareSleepLoopErrors(int seconds) {
    std::vector<double> errors;
    errors.reserve(static_cast<size_t>(seconds) * 100 + 1);
    platform::RequestRealtimePriority();
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (int i = 0; i < seconds * 100; ++i) {
        AddNs(next, 10000000L);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        errors.push_back(static_cast<double>(now.tv_sec - next.tv_sec) * 1e3 +
                         static_cast<double>(now.tv_nsec - next.tv_nsec) / 1e6);
    }
    return errors;
}

// The machine's limit for handing bytes to a TCP link: every 10 ms (half a period after the
// sleep loop's deadlines) one send of @p bytes on a loopback connection with Nagle off, as the
// engine sends, read by another thread. Returns how long each send took in µs; empty when the
// connection cannot be made.
std::vector<double> BareLoopbackSendUs(int seconds, size_t bytes) {
    std::vector<double> took;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (listener >= 0)
            ::close(listener);
        return took;
    }
    const int sender = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const bool connected = ::connect(sender, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    const int reader = connected ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listener);
    if (reader < 0) {
        ::close(sender);
        return took;
    }
    std::thread drain([reader] {
        char buf[4096];
        while (::recv(reader, buf, sizeof buf, 0) > 0) {
        }
    });
    platform::RequestRealtimePriority();
    took.reserve(static_cast<size_t>(seconds) * 100 + 1);
    const std::vector<char> payload(bytes, 'x');
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    AddNs(next, 5000000L);
    for (int i = 0; i < seconds * 100; ++i) {
        AddNs(next, 10000000L);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        const long long t0 = NowNs();
        if (::send(sender, payload.data(), payload.size(), MSG_NOSIGNAL) < 0)
            break;
        took.push_back(static_cast<double>(NowNs() - t0) / 1e3);
    }
    ::shutdown(sender, SHUT_RDWR);
    drain.join();
    ::close(sender);
    ::close(reader);
    return took;
}

// One link to the board simulator: the simulator process and the [COM_SETTING] lines that
// point the program at it.
struct BoardProcess {
    std::string name;
    std::unique_ptr<Child> board;
    std::string comLines;
};

std::unique_ptr<BoardProcess> StartBoard(const fs::path& bin, const fs::path& root, bool serial) {
    auto link = std::make_unique<BoardProcess>();
    link->name = serial ? "serial (pseudo-terminal)" : "TCP (loopback)";
    const fs::path log = root / (serial ? "board_pty.log" : "board_tcp.log");
    std::vector<std::string> argv{(bin / "board_sim").string()};
    if (serial) {
        argv.push_back("--pty");
    } else {
        for (const char* a : {"--tcp", "--host", "127.0.0.1", "--port", "0"})
            argv.push_back(a);
    }
    argv.push_back("--out");
    argv.push_back((root / (serial ? "frames_pty.jsonl" : "frames_tcp.jsonl")).string());
    link->board = std::make_unique<Child>(argv, log);
    const std::regex ready(serial ? "pty (\\S+)" : "tcp \\S+ (\\d+)");
    std::smatch m;
    std::string text;
    for (int i = 0; i < 100 && !std::regex_search(text, m, ready); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = ReadFile(log);
    }
    if (m.empty())
        return nullptr;
    if (serial) {
        // The port search looks only at what this variable lists.
        ::setenv("ORMCS_SERIAL_PORTS", m[1].str().c_str(), 1);
        link->comLines = "TYPE=0\nPORT=0\n";
    } else {
        link->comLines = "TYPE=1\nTCP_AUTO_SEARCH=0\nTCP_PORT=" + m[1].str() + "\n";
    }
    return link;
}

void WriteSettings(const fs::path& root, const std::string& game, const BoardProcess& link) {
    std::ofstream ini(root / "settings" / "Setting.ini");
    ini << "[COM_SETTING]\n"
        << link.comLines << "\n[" << game
        << "]\nGAME_SAMPLING=10\nBODY_MODE=1\nBODY_AVG=2\nBODY_AMSD_SPEED=100\n"
           "BODY_AMSD_ACCEL=1000\nBODY_AMSD_SLOWDOWN=1000\nCHAIR_MODE=1\nCHAIR_AVG=2\n"
           "CHAIR_AMSD_SPEED=100\nCHAIR_AMSD_ACCEL=1000\nCHAIR_AMSD_SLOWDOWN=1000\n";
}

// Per-run figures of the tick section; each vector has one entry per run.
struct TickFigures {
    std::vector<double> errMedian, errP99, bareMedian, bareP99, bareIntMedian, bareIntP99;
    std::vector<double> latMedian, latP99, progMedian, progP99, engMedian, engP99;
    std::vector<double> sendMedian, sendP99;
};

// Runs the run loop @p runs times for @p seconds each on @p link and prints the figures.
void MeasureTicks(const fs::path& root, const std::string& game, const std::string& tag,
                  const BoardProcess& link, int seconds, int runs) {
    WriteSettings(root, game, link);
    auto lib = platform::DynamicLibrary::Open(root / "program" / "addon" / "probe_addon.so");
    auto* addon = lib->Function<FakeAddonStateFn>("FakeAddon_State")();
    core::IniSettingsStore store(root / "settings");
    core::AddonRegistry registry;
    registry.SetStore(&store);
    registry.LoadAddons(root / "program" / "addon");
    ComSetting com = settings::DefaultComSetting();
    settings::CIniFileComSetting comFile;
    comFile.BuildPath(root / "settings");
    comFile.Load(&com);
    registry.SetComSetting(com);
    ActuatorSetting actuator = settings::DefaultActuatorSetting();
    ormcsSetActuatorSetting(&actuator);
    TimingEngine engine(addon);
    platform::MessageQueue queue;
    TickFigures f;
    std::printf("-- %s --\n", link.name.c_str());
    for (int r = 0; r < runs; ++r) {
        const pid_t gamePid = SpawnNamed(game);
        core::CProcessOperation op(engine, registry, "Local\\rig_probe_" + tag);
        op.Start(queue.handle());
        for (int i = 0; i < 200 && engine.Take().empty(); ++i) {
            queue.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        engine.Clear();
        std::vector<double> bare, sends;
        std::thread bareThread([&] { bare = BareSleepLoopErrors(seconds); });
        std::thread sendThread([&] { sends = BareLoopbackSendUs(seconds, 208); });
        for (int s = 0; s < seconds * 20; ++s) {
            queue.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const auto ticks = engine.Take();
        bareThread.join();
        sendThread.join();
        op.Stop();
        ::kill(gamePid, SIGKILL);
        ::waitpid(gamePid, nullptr, 0);
        std::vector<double> intervalErr, latency, program, engineUs;
        for (size_t i = 0; i < ticks.size(); ++i) {
            if (i > 0) {
                const double ms = (ticks[i].start - ticks[i - 1].start) / 1e6;
                intervalErr.push_back(std::abs(ms - 10.0));
            }
            latency.push_back((ticks[i].end - ticks[i].sampleReturned) / 1e3);
            program.push_back((ticks[i].start - ticks[i].sampleReturned) / 1e3);
            engineUs.push_back((ticks[i].end - ticks[i].start) / 1e3);
        }
        f.errMedian.push_back(Percentile(intervalErr, 0.5));
        f.errP99.push_back(Percentile(intervalErr, 0.99));
        f.bareMedian.push_back(Percentile(bare, 0.5));
        f.bareP99.push_back(Percentile(bare, 0.99));
        // The same measure as the ticks': how far each interval is from 10 ms. One late wake-up
        // makes two such errors (a long interval, then a short one).
        std::vector<double> bareInterval;
        for (size_t i = 1; i < bare.size(); ++i)
            bareInterval.push_back(std::abs(bare[i] - bare[i - 1]));
        f.bareIntMedian.push_back(Percentile(bareInterval, 0.5));
        f.bareIntP99.push_back(Percentile(bareInterval, 0.99));
        f.latMedian.push_back(Percentile(latency, 0.5));
        f.latP99.push_back(Percentile(latency, 0.99));
        f.progMedian.push_back(Percentile(program, 0.5));
        f.progP99.push_back(Percentile(program, 0.99));
        f.engMedian.push_back(Percentile(engineUs, 0.5));
        f.engP99.push_back(Percentile(engineUs, 0.99));
        f.sendMedian.push_back(Percentile(sends, 0.5));
        f.sendP99.push_back(Percentile(sends, 0.99));
        std::printf(
            "run %d: %zu ticks over %d s; tick interval error median %.3f ms p99 %.3f ms (bare "
            "sleep loop: interval error %.3f / %.3f ms, wake-up lateness %.3f / %.3f ms); sample "
            "-> last byte median %.1f us p99 %.1f us (program "
            "%.1f / %.1f, engine %.1f / %.1f; bare loopback send %.1f / %.1f us)\n",
            r + 1, ticks.size(), seconds, f.errMedian.back(), f.errP99.back(),
            f.bareIntMedian.back(), f.bareIntP99.back(), f.bareMedian.back(), f.bareP99.back(),
            f.latMedian.back(), f.latP99.back(), f.progMedian.back(), f.progP99.back(),
            f.engMedian.back(), f.engP99.back(), f.sendMedian.back(), f.sendP99.back());
    }
    std::printf("over %d runs, median [min .. max]:\n", runs);
    std::printf("tick interval error vs GAME_SAMPLING 10 ms: median %s ms, p99 %s ms\n",
                Spread(f.errMedian, "%.3f").c_str(), Spread(f.errP99, "%.3f").c_str());
    std::printf(
        "  bare absolute-deadline sleep loop, same seconds: interval error median %s ms, p99 %s "
        "ms; wake-up lateness median %s ms, p99 %s ms\n",
        Spread(f.bareIntMedian, "%.3f").c_str(), Spread(f.bareIntP99, "%.3f").c_str(),
        Spread(f.bareMedian, "%.3f").c_str(), Spread(f.bareP99, "%.3f").c_str());
    std::printf("latency sample -> last byte handed to the link: median %s us, p99 %s us\n",
                Spread(f.latMedian, "%.1f").c_str(), Spread(f.latP99, "%.1f").c_str());
    std::printf("  program, sample -> engine call: median %s us, p99 %s us\n",
                Spread(f.progMedian, "%.1f").c_str(), Spread(f.progP99, "%.1f").c_str());
    std::printf("  engine, computation and write: median %s us, p99 %s us\n",
                Spread(f.engMedian, "%.1f").c_str(), Spread(f.engP99, "%.1f").c_str());
    std::printf("  bare send of 208 bytes on loopback TCP, same seconds: median %s us, p99 %s us\n",
                Spread(f.sendMedian, "%.1f").c_str(), Spread(f.sendP99, "%.1f").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 5, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--seconds")
            seconds = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--runs")
            runs = std::atoi(argv[i + 1]);
    }
    const fs::path bin = RIG_BIN_DIR;
    const std::string tag = std::to_string(::getpid());
    const fs::path root = fs::temp_directory_path() / ("rig_probe_" + tag);
    fs::create_directories(root / "program" / "addon");
    fs::create_directories(root / "settings");
    fs::copy_file(fs::path(PROBE_ADDON), root / "program" / "addon" / "probe_addon.so");
    const std::string game = "rigprobe" + tag + ".exe";
    ::setenv("RIG_FAKE_SUPPORT_A", (game + "/Probe").c_str(), 1);

    std::unique_ptr<BoardProcess> links[2];
    for (int serial = 0; serial < 2; ++serial) {
        links[serial] = StartBoard(bin, root, serial == 1);
        if (!links[serial]) {
            std::fprintf(stderr, "board simulator did not start\n");
            return 1;
        }
    }

    // ---- 1. tick timing and latency, in this process ----
    for (const auto& link : links)
        MeasureTicks(root, game, tag, *link, seconds, runs);

    // ---- 2. CPU of rigCTL-console ----
    auto cpuRun = [&](bool withGame) {
        const pid_t gamePid = withGame ? SpawnNamed(game) : -1;
        Child console(
            {(bin / "rigCTL-console").string(), "--settings-dir", (root / "settings").string(),
             "--program-dir", (root / "program").string(), "--instance", "probe" + tag},
            root / "console.log");
        std::this_thread::sleep_for(std::chrono::seconds(4));  // connected, searching / sending
        const double c0 = CpuSeconds(console.pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double c1 = CpuSeconds(console.pid);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (gamePid > 0) {
            ::kill(gamePid, SIGKILL);
            ::waitpid(gamePid, nullptr, 0);
        }
        return 100.0 * (c1 - c0) / wall;
    };
    std::printf("CPU of rigCTL-console, %% of one core, median [min .. max] of %d runs of %d s:\n",
                runs, seconds);
    for (const auto& link : links) {
        WriteSettings(root, game, *link);
        std::vector<double> waiting, sending;
        for (int r = 0; r < runs; ++r)
            waiting.push_back(cpuRun(false));
        for (int r = 0; r < runs; ++r)
            sending.push_back(cpuRun(true));
        std::printf("  %s: waiting for a game %s %%, sending at GAME_SAMPLING 10 ms %s %%\n",
                    link->name.c_str(), Spread(waiting, "%.2f").c_str(),
                    Spread(sending, "%.2f").c_str());
    }
    for (auto& link : links)
        link.reset();
    fs::remove_all(root);
    return 0;
}
