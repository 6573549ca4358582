#pragma once

#include <cstdint>

/// Binary contract between the engine library and its monitor plug-in
/// (libormcs_monitor.so, the Qt window of the monitor dialog). The library itself links no Qt;
/// it loads the plug-in on the first request to show the dialog.

/// File name of the plug-in, looked up beside the engine library.
inline constexpr char kMonitorPluginFile[] = "libormcs_monitor.so";
/// Name of the plug-in's entry point (an OrmcsMonitorOpenFn).
inline constexpr char kMonitorPluginEntry[] = "ormcsMonitorOpen";

extern "C" {

/// What the library hands the plug-in with every open.
struct OrmcsMonitorHost {
    /// Called on the dialog's thread once its window is gone and no post reaches it any more.
    void (*closed)(void* context);
    void* context;
};

/// Creates and shows the monitor window on the calling (user-interface) thread. Returns the
/// message-target handle the cueing step posts monitor blocks to, or 0 when no window can be
/// made (no application object, no display). Each posted block is a heap `MonitorBlock` the
/// window releases with `delete`.
using OrmcsMonitorOpenFn = std::uintptr_t (*)(std::uintptr_t parent, const OrmcsMonitorHost* host);
}
