#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "serial_line_settings.h"

namespace platform {
namespace {

uint64_t MonotonicMs() {
    // Real time on purpose: a test clock that stands still must not make writes wait forever.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Time `bytes` need on the wire at `baud` (8N1: ten bits a byte), whole milliseconds rounded up.
uint64_t WireMs(int bytes, int baud) {
    if (bytes <= 0)
        return 0;
    const uint64_t rate = baud > 0 ? static_cast<uint64_t>(baud) : 9600u;
    return (static_cast<uint64_t>(bytes) * 10000u + rate - 1) / rate;
}

void SleepRealMs(uint64_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string ErrorText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Why `path` did not open, with what usually helps for the common causes.
std::string OpenErrorText(const std::string& path, int err) {
    std::string text = path + ": " + std::strerror(err);
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return text + " (is the controller plugged in and powered?)";
        case EACCES:
        case EPERM:
            return text +
                   " (add this user to the dialout group: sudo usermod -aG dialout $USER, then "
                   "log in again)";
        case EBUSY:
            return text + " (another program has the port open: close it)";
        default:
            return text;
    }
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, int baud,
                                             std::string* error) {
    auto fail = [&](std::string text, int fd) -> std::unique_ptr<SerialPort> {
        if (error != nullptr)
            *error = std::move(text);
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    };
    // O_NOCTTY: a controller board must never become our controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(OpenErrorText(path, errno), -1);
    if (!::isatty(fd))
        return fail(path + ": not a terminal device", fd);
    // TIOCEXCL refuses further opens, but not for root; the flock covers that case and also
    // other programs that check it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(path +
                        ": in use by another program (close it: a serial terminal, a modem "
                        "manager or another copy of this program)",
                    fd);
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail(path + ": " + ErrorText("TIOCEXCL"), fd);
    if (!detail::ApplyRawLine(fd, baud))
        return fail(path + ": the driver refused 8N1 at " + std::to_string(baud) + " baud", fd);
    ::tcflush(fd, TCIOFLUSH);
    return std::unique_ptr<SerialPort>(new SerialPort(fd, path));
}

SerialPort::~SerialPort() {
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
}

int SerialPort::Write(const void* data, size_t size, int timeoutMs, bool drain) {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    const uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
    while (done < size) {
        ssize_t n = ::write(fd_, p + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return -1;
        uint64_t now = MonotonicMs();
        if (now >= deadline)
            break;
        pollfd pfd{fd_, POLLOUT, 0};
        int r = ::poll(&pfd, 1, static_cast<int>(deadline - now));
        if (r < 0 && errno != EINTR)
            return -1;
        if (r > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return -1;
    }
    // Wait until the bytes are on the wire, so the caller's timing of the next frame holds.
    if (drain && done == size && size > 0 && !Drain(kDrainTimeoutMs))
        return -1;
    return static_cast<int>(done);
}

bool SerialPort::Drain(int timeoutMs) {
    // tcdrain alone has no time limit: a device that stops sending (a stalled USB adapter, flow
    // control held off) would hold the caller for good. So the driver's queue is watched with a
    // limit first; once it is empty only the UART's own few bytes are left, which tcdrain waits
    // for. Pseudo-terminals report an empty queue and may refuse tcdrain; the data is
    // delivered all the same.
    if (OutputQueued() > 0 &&
        !WaitUntilOutputSent([this] { return OutputQueued(); }, CurrentBaud(), timeoutMs))
        return false;
    ::tcdrain(fd_);
    return true;
}

void SerialPort::DiscardOutput() {
    ::tcflush(fd_, TCOFLUSH);
}

int SerialPort::OutputQueued() const {
    int queued = 0;
    return ::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 ? queued : 0;
}

int SerialPort::Read(void* out, size_t size) {
    if (size == 0)
        return 0;
    for (;;) {
        ssize_t n = ::read(fd_, out, size);
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && errno == EINTR)
            continue;
        // With VMIN = VTIME = 0 an empty read returns 0, not EAGAIN, so "nothing yet" and "the
        // other side hung up" look the same here; only poll tells them apart.
        if (n == 0 || errno == EAGAIN) {
            pollfd pfd{fd_, POLLIN, 0};
            // After a hang-up poll reports POLLIN as well (end of file is "readable").
            if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                return -1;
            return 0;
        }
        return -1;  // EIO when the device went away
    }
}

bool SerialPort::SetBaud(int baud) {
    return detail::ApplyBaud(fd_, baud);
}

int SerialPort::CurrentBaud() const {
    return detail::CurrentBaud(fd_);
}

void SerialPort::Flush() {
    ::tcflush(fd_, TCIOFLUSH);
}

bool WaitUntilOutputSent(const std::function<int()>& queued, int baud, int timeoutMs) {
    int left = queued();
    if (left <= 0)
        return true;
    const uint64_t deadline =
        MonotonicMs() + WireMs(left, baud) + static_cast<uint64_t>(std::max(timeoutMs, 0));
    for (;;) {
        const uint64_t now = MonotonicMs();
        if (now >= deadline)
            return false;
        SleepRealMs(std::clamp<uint64_t>(WireMs(left, baud), 1u, deadline - now));
        left = queued();
        if (left <= 0)
            return true;
    }
}

namespace {

// Number after the name prefix, or -1 when the rest is not all digits.
long Suffix(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long v = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || v > 100000)
            return -1;
        v = v * 10 + (name[i] - '0');
    }
    return v;
}

// A ttyS entry exists for every port the 8250 driver reserves, whether or not hardware is
// there. The driver sets the "type" attribute to the detected UART model and leaves it 0
// (unknown) for placeholders, so a non-zero type marks a real port.
bool IsRealUart(const std::filesystem::path& entry) {
    std::error_code ec;
    if (!std::filesystem::exists(entry / "device", ec))
        return false;
    std::ifstream in(entry / "type");
    int type = 0;
    return static_cast<bool>(in >> type) && type != 0;
}

std::vector<std::string> SortedGroup(const std::vector<std::string>& names,
                                     const std::string& prefix) {
    std::vector<std::pair<long, std::string>> found;
    for (const auto& n : names) {
        long v = Suffix(n, prefix);
        if (v >= 0)
            found.emplace_back(v, n);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back("/dev/" + f.second);
    return out;
}

}  // namespace

std::vector<std::string> SerialPortCandidates() {
    std::vector<std::string> list;
    if (const char* env = std::getenv("ORMCS_SERIAL_PORTS"); env != nullptr) {
        std::string all(env);
        size_t start = 0;
        while (start <= all.size()) {
            size_t comma = all.find(',', start);
            if (comma == std::string::npos)
                comma = all.size();
            std::string item = all.substr(start, comma - start);
            item.erase(0, item.find_first_not_of(" \t"));
            item.erase(item.find_last_not_of(" \t") + 1);
            if (!item.empty())
                list.push_back(item);
            start = comma + 1;
        }
        return list;
    }
    return SerialPortCandidatesFrom("/sys/class/tty");
}

std::vector<std::string> SerialPortCandidatesFrom(const std::string& sysClassTty) {
    const std::filesystem::path root(sysClassTty);
    std::vector<std::string> list, names, uarts;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
        std::string n = e.path().filename().string();
        names.push_back(n);
        if (Suffix(n, "ttyS") >= 0 && IsRealUart(e.path()))
            uarts.push_back(n);
    }
    for (const char* prefix : {"ttyACM", "ttyUSB"}) {
        auto group = SortedGroup(names, prefix);
        list.insert(list.end(), group.begin(), group.end());
    }
    auto group = SortedGroup(uarts, "ttyS");
    list.insert(list.end(), group.begin(), group.end());
    return list;
}

std::string SerialPortPath(int portNumber) {
    if (portNumber < 1)
        return {};
    auto list = SerialPortCandidates();
    if (static_cast<size_t>(portNumber) > list.size())
        return {};
    return list[static_cast<size_t>(portNumber) - 1];
}

std::string SerialPortDisplayName(int portNumber) {
    std::string text = "COM" + std::to_string(portNumber);
    std::string path = SerialPortPath(portNumber);
    if (!path.empty())
        text += " (" + path + ")";
    return text;
}

}  // namespace platform
