#pragma once

#include <memory>
#include <string>
#include <utility>

namespace platform {

/// A loaded shared library (move-only); unloaded when destroyed.
class DynamicLibrary {
  public:
    /// Loads the library at `path` (RTLD_NOW | RTLD_LOCAL). On failure returns nullptr and,
    /// when `error` is given, stores the loader's message there.
    static std::unique_ptr<DynamicLibrary> Open(const std::string& path,
                                                std::string* error = nullptr);

    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    /// Address of an exported symbol, or nullptr when the library has no such export.
    void* Symbol(const char* name) const;

    /// Typed form of Symbol() for function pointers.
    template <typename Fn>
    Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

    /// The path the library was opened with.
    const std::string& path() const { return path_; }

    /// Keeps the library loaded for the rest of the process even after this object is
    /// destroyed: for libraries whose code stays referenced from elsewhere (a GUI toolkit keeps
    /// pointers into a plug-in's widget classes), where unloading would leave those dangling.
    void KeepLoaded() { keepLoaded_ = true; }

  private:
    DynamicLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_ = nullptr;
    std::string path_;
    bool keepLoaded_ = false;
};

/// Directory of the module (executable or shared library) that contains `addressInModule`,
/// so a library can find files installed beside itself. Empty when unknown.
std::string ModuleDirectory(const void* addressInModule);

}  // namespace platform
