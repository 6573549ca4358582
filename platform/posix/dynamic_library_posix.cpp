#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/paths.h"

namespace platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string* error) {
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* msg = ::dlerror();
            *error = msg != nullptr ? msg : "cannot load " + path;
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, path));
}

DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr && !keepLoaded_)
        ::dlclose(handle_);
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr)
        return nullptr;
    return ::dlsym(handle_, name);
}

namespace {

// glibc reports the main program under the name it was started with (argv[0]).
bool InMainProgram(const Dl_info& info) {
    return std::strcmp(info.dli_fname, program_invocation_name) == 0;
}

}  // namespace

std::string ModuleDirectory(const void* addressInModule) {
    Dl_info info{};
    if (::dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The main program is reported by the name it was started with, which may be relative or
    // bare and goes stale when the working folder changes; /proc/self/exe is reliable for it.
    if (info.dli_fname[0] == '\0' || InMainProgram(info))
        return ProgramDir().string();
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(info.dli_fname, ec);
    if (ec)
        return {};
    return file.lexically_normal().parent_path().string();
}

}  // namespace platform
