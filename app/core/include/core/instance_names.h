/// @file instance_names.h
/// @brief The names one running copy of the control program claims, shared by both front ends.
#pragma once

#include <string>
#include <string_view>

#include "core/remote_setting_records.h"

namespace core {

/// The single-instance lock and the remote-setting block of one copy. A named instance
/// (`--instance NAME`) appends "_NAME" to both, so copies with different names run side by side
/// (tests, or two rigs on one machine) while the window and the console exclude each other.
struct InstanceNames {
    std::string lock = "__rigCTL_RUM_MUTEX__";
    std::string remoteBlock = kRemoteSettingBlockName;
};

inline InstanceNames NamesOfInstance(std::string_view instance) {
    InstanceNames names;
    if (!instance.empty()) {
        names.lock += "_" + std::string(instance);
        names.remoteBlock += "_" + std::string(instance);
    }
    return names;
}

}  // namespace core
