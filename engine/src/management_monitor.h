#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "monitor_plugin_api.h"
#include "monitor_sink.h"
#include "platform/message_registry.h"

/// The monitor dialog as the engine sees it: whether a window is open, and the hand-over of one
/// monitor block per cueing step to that window.
namespace engine {

class ManagementMonitor final : public MonitorSink {
  public:
    /// Opens the window through the monitor plug-in: 0, or -1 when a window is open already or
    /// none can be made (plug-in missing, no display).
    int Show(std::uintptr_t parent);

    /// Opens with an explicit plug-in entry (tests, and Show() once the plug-in is loaded).
    int ShowWith(OrmcsMonitorOpenFn open, std::uintptr_t parent);

    /// Read by the run thread without a lock: a window handle, or 0 while closed.
    bool IsOpen() const override { return window_.load(std::memory_order_acquire) != 0; }

    /// Copies one step into a new 784-byte block and posts it (message 0x8384, wParam 0). The
    /// window releases the block; when the post fails because the window is gone, it is released
    /// here.
    void Post(const MotionBlock& bodyAverage, const VehicleStatus* status,
              const EffectRecord& effect) override;

    platform::TargetHandle window() const { return window_.load(); }

  private:
    static void Closed(void* self);

    std::atomic<platform::TargetHandle> window_{0};
    std::mutex loadMutex_;
    OrmcsMonitorOpenFn open_ = nullptr;
    OrmcsMonitorHost host_{&ManagementMonitor::Closed, this};
};

/// The one monitor of the library.
ManagementMonitor& TheManagementMonitor();

}  // namespace engine
