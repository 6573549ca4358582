// Runs Windows test programs under wine64 for the Wine tests: the shared prefix of the build
// folder, no Wine debug output, a work folder per test that both sides see (the Windows side as
// Z:\...), and bounded waits on both sides.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <platform/child_process.h>

namespace wine_test {

namespace fs = std::filesystem;

/// Why the Wine tests cannot run here, or empty when they can.
inline std::string MissingPiece() {
    if (!RIG_WINDOWS_PIECES)
        return "the mingw-w64 cross compilers are not installed, so the Windows pieces were not "
               "built (scripts/setup.sh installs them)";
    if (::access(RIG_WINE64, X_OK) != 0)
        return std::string("wine64 is not installed (") + RIG_WINE64 +
               "; scripts/setup.sh installs it)";
    return {};
}

#define SKIP_WITHOUT_WINE()                                    \
    do {                                                       \
        const std::string missing = wine_test::MissingPiece(); \
        if (!missing.empty())                                  \
            GTEST_SKIP() << "Wine test skipped: " << missing;  \
    } while (0)

/// The path Windows programs under Wine use for a native path (drive Z: is "/").
inline std::wstring WindowsPath(const fs::path& path) {
    std::wstring out = L"Z:";
    for (char c : fs::absolute(path).string())
        out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

inline std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

/// A fresh work folder for the running test.
inline fs::path WorkFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::path(RIG_WINE_WORK_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

/// Waits up to `limit` for `ready`, checking every 50 ms.
inline bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

/// One Windows program started under wine64.
class WineProgram {
  public:
    /// Starts `exe` (a native path) with `args` (passed as they are); its stderr goes to
    /// `stderrFile` when one is given.
    WineProgram(const fs::path& exe, const std::vector<std::string>& args,
                const fs::path& stderrFile = {}) {
        ::setenv("WINEPREFIX", RIG_WINE_PREFIX, 1);
        ::setenv("WINEDEBUG", "-all", 1);
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        std::vector<std::string> all = {exe.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::string error;
        if (stderrFile.empty()) {
            child_ = platform::ChildProcess::Start(RIG_WINE64, all, &error);
        } else {
            // The shell only redirects and then becomes wine64: the pid stays the program's.
            all.insert(all.begin(),
                       {"-c", "exec \"$0\" \"$@\" 2>\"$ORMCS_WINE_STDERR\"", RIG_WINE64});
            ::setenv("ORMCS_WINE_STDERR", stderrFile.c_str(), 1);
            child_ = platform::ChildProcess::Start("/bin/sh", all, &error);
        }
        if (!child_)
            ADD_FAILURE() << "cannot start wine64: " << error;
    }
    ~WineProgram() {
        if (child_ && !ended_) {
            ::kill(child_->pid(), SIGKILL);
            child_->Wait();
        }
    }
    bool started() const { return child_.has_value(); }
    bool running() {
        if (!child_ || ended_)
            return false;
        ended_ = child_->TryWait(&exitCode_);
        return !ended_;
    }
    /// The exit status, waiting up to `limit`; nothing when the program did not end in time
    /// (it is then killed).
    std::optional<int> Finish(std::chrono::seconds limit) {
        if (!child_)
            return std::nullopt;
        if (!WaitFor([this] { return !running(); }, limit))
            return std::nullopt;
        return exitCode_;
    }

  private:
    std::optional<platform::ChildProcess> child_;
    bool ended_ = false;
    int exitCode_ = -1;
};

/// Ends every Wine process of the test prefix at once, as `wineserver -k` does when a Proton
/// session is killed. True when the server ended within `limit`.
inline bool KillWineSession(std::chrono::seconds limit) {
    const fs::path server = fs::path(RIG_WINE64).parent_path() / "wineserver";
    ::setenv("WINEPREFIX", RIG_WINE_PREFIX, 1);
    std::string error;
    auto kill = platform::ChildProcess::Start(server, {"-k"}, &error);
    if (!kill)
        return false;
    if (!WaitFor([&] { return kill->TryWait(nullptr); }, limit))
        return false;
    // wineserver -w waits until the server has gone.
    auto wait = platform::ChildProcess::Start(server, {"-w"}, &error);
    return wait && WaitFor([&] { return wait->TryWait(nullptr); }, limit);
}

/// Generous: the first program in a fresh prefix on a busy machine takes tens of seconds.
inline constexpr std::chrono::seconds kWineStart{150};

}  // namespace wine_test
