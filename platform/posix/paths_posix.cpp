#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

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

std::filesystem::path RuntimeDir() {
    if (const char* xdg = AbsoluteEnv("XDG_RUNTIME_DIR"))
        return xdg;
    return "/tmp";
}

}  // namespace platform
