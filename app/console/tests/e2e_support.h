// Real processes for the end-to-end tests: spawn with a pipe to standard input and standard
// output into a file, read that file, wait with generous limits (never timing assertions).
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

/// Waits until `pred` holds, checking every 50 ms, at most `seconds`.
template <typename Pred>
bool WaitFor(Pred pred, double seconds) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

/// A free UDP port on loopback (bound once and released).
inline int FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

/// A child process; killed (SIGKILL) and reaped when destroyed unless it ended before.
class Child {
  public:
    /// `outputFd`, when given, receives standard output and error instead of `output` (a pipe
    /// the test reads itself).
    Child(const std::vector<std::string>& argv, const fs::path& output,
          const std::vector<std::string>& env = {}, int outputFd = -1) {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            const int out = outputFd >= 0
                                ? outputFd
                                : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            for (const auto& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        stdin_ = in[1];
    }
    ~Child() {
        if (stdin_ >= 0)
            ::close(stdin_);
        if (pid_ > 0 && !done_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int pid() const { return pid_; }
    void Send(const std::string& text) {
        [[maybe_unused]] ssize_t n = ::write(stdin_, text.data(), text.size());
    }
    void Signal(int sig) {
        if (pid_ > 0 && !done_)
            ::kill(pid_, sig);
    }
    /// Waits for the end, at most `seconds`; the exit status, or -1 when still running.
    int Wait(double seconds) {
        if (done_)
            return status_;
        WaitFor(
            [&] {
                int st = 0;
                if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                    done_ = true;
                    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                }
                return done_;
            },
            seconds);
        return done_ ? status_ : -1;
    }

  private:
    int pid_ = -1;
    int stdin_ = -1;
    bool done_ = false;
    int status_ = -1;
};

}  // namespace e2e
