#include "management_monitor.h"

#include <new>
#include <string>

#include "fieldbus.h"
#include "ormcs/effect_record.h"
#include "platform/dynamic_library.h"

namespace engine {

int ManagementMonitor::Show(std::uintptr_t parent) {
    if (IsOpen()) {
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(loadMutex_);
        if (open_ == nullptr) {
            const std::string path = DriverDirectory() + "/" + kMonitorPluginFile;
            // Loaded once and never unloaded: Qt keeps pointers into the plug-in (its widget
            // classes) for as long as the application lives.
            auto plugin = platform::DynamicLibrary::Open(path);
            if (!plugin) {
                return -1;
            }
            open_ = plugin->Function<OrmcsMonitorOpenFn>(kMonitorPluginEntry);
            if (open_ == nullptr) {
                return -1;  // unloaded again as `plugin` goes
            }
            plugin->KeepLoaded();
        }
    }
    return ShowWith(open_, parent);
}

int ManagementMonitor::ShowWith(OrmcsMonitorOpenFn open, std::uintptr_t parent) {
    if (open == nullptr || IsOpen()) {
        return -1;
    }
    const std::uintptr_t window = open(parent, &host_);
    if (window == 0) {
        return -1;
    }
    window_.store(window, std::memory_order_release);
    return 0;
}

void ManagementMonitor::Closed(void* self) {
    static_cast<ManagementMonitor*>(self)->window_.store(0, std::memory_order_release);
}

void ManagementMonitor::Post(const MotionBlock& bodyAverage, const VehicleStatus* status,
                             const EffectRecord& effect) {
    const platform::TargetHandle window = window_.load(std::memory_order_acquire);
    if (window == 0) {
        return;
    }
    auto* block = new (std::nothrow) MonitorBlock{};
    if (block == nullptr) {
        return;
    }
    block->bodyAverage = bodyAverage;
    if (status != nullptr) {
        block->status = *status;
    }
    block->effect = effect;
    if (!platform::PostMessage(window, kMonitorBlockMessage, 0,
                               reinterpret_cast<intptr_t>(block))) {
        delete block;  // the window is gone: nobody else will release it
    }
}

ManagementMonitor& TheManagementMonitor() {
    static ManagementMonitor monitor;
    return monitor;
}

}  // namespace engine
