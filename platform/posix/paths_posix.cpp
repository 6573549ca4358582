#include "platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/users.h"

namespace platform {
std::filesystem::path HomeDir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/tmp";
}

namespace {

// XDG variables count only when they hold an absolute path.
const char* AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && v[0] == '/') ? v : nullptr;
}

}  // namespace

std::filesystem::path UserSettingsDir() {
    std::filesystem::path base;
    if (const char* xdg = AbsoluteEnv("XDG_CONFIG_HOME"))
        base = xdg;
    else
        base = HomeDir() / ".config";
    std::filesystem::path dir = base / "Norvak" / "ORMIX";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::filesystem::path ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

namespace {

// True when `dir` is a folder in which only this user can create anything: a real folder (not
// a link), owned by this user, with no access for group or others. With `fixMode` a folder of
// ours with a wider mode is narrowed to 0700 (it is ours, so that is ours to decide); otherwise
// it is refused. `why` says what was wrong.
bool IsPrivateFolder(const std::filesystem::path& dir, bool fixMode, std::string& why) {
    // O_NOFOLLOW on the last part: a link planted under the name is refused, not followed.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && static_cast<unsigned>(st.st_uid) != CurrentUserId()) {
        why = dir.string() + " belongs to " + DescribeUser(static_cast<unsigned>(st.st_uid));
        ok = false;
    } else if (ok && (st.st_mode & 077) != 0 && !(fixMode && ::fchmod(fd, 0700) == 0)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = dir.string() + " has mode " + mode + ", not 0700";
        ok = false;
    }
    ::close(fd);
    return ok;
}

// Makes (when missing) and checks one folder of ours for runtime files.
bool MakePrivateFolder(const std::filesystem::path& dir, std::string& why) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        why = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    return IsPrivateFolder(dir, true, why);
}

}  // namespace

std::filesystem::path RuntimeDir(std::string* reason) {
    std::string why;
    std::string whyNot;
    auto note = [&whyNot](const std::string& text) {
        whyNot += (whyNot.empty() ? "" : "; ") + text;
    };
    // The session's runtime folder, when it is what it should be (ours, 0700).
    if (const char* xdg = AbsoluteEnv("XDG_RUNTIME_DIR")) {
        if (IsPrivateFolder(xdg, false, why))
            return xdg;
        note("XDG_RUNTIME_DIR " + why);
    }
    // A folder of our own in /tmp: on the local machine (a home folder may be shared over the
    // network, where a lock would reach other machines) and found the same way by every copy.
    const std::filesystem::path tmp = "/tmp/ormix-" + std::to_string(CurrentUserId());
    if (MakePrivateFolder(tmp, why))
        return tmp;
    note(why);
    // Someone else took that name first (anyone can make anything in /tmp): a folder in the
    // home folder, where nobody else can make one.
    std::filesystem::path cache;
    if (const char* xdg = AbsoluteEnv("XDG_CACHE_HOME"))
        cache = xdg;
    else
        cache = HomeDir() / ".cache";
    const std::filesystem::path parent = cache / "Norvak" / "ORMIX";
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (MakePrivateFolder(parent / "run", why))
        return parent / "run";
    note(why);
    if (reason != nullptr)
        *reason = "no runtime folder of this user's own: " + whyNot;
    return {};
}

}  // namespace platform
