/// @file dialog_context.h
/// @brief What the settings dialogs work on: the program's texts, addon registry, settings
/// folder and engine. Filled by the window program (or the dialog launcher) and handed to each
/// entry point.
#pragma once

#include <filesystem>

namespace settings {
class CIniFileLang;
}
namespace core {
class AddonRegistry;
class DriveHold;
class ProgramEngineApi;
}  // namespace core

namespace dialogs {

struct DialogContext {
    /// Texts of the user interface; null = the built-in English texts.
    const settings::CIniFileLang* language = nullptr;
    /// Loaded addons, per-soft records and user motions (not owned). The motion, user-motion and
    /// soft setting commands need it; their entry points return false without it.
    core::AddonRegistry* registry = nullptr;
    /// Folder of `Setting.ini`; empty = the per-user settings folder.
    std::filesystem::path settingsFolder;
    /// The master-password file; empty = the one beside the program.
    std::filesystem::path masterPasswordFile;
    /// The motion engine for test moves and board searches (not owned; may be null).
    core::ProgramEngineApi* engine = nullptr;
    /// Who may drive the rig (not owned). With it, the dialogs' test moves go out only while
    /// a setting dialog holds the rig and no emergency stop is engaged; null (the stand-alone
    /// dialog program, which has no run and no stop) sends them as they come.
    core::DriveHold* drive = nullptr;
};

}  // namespace dialogs
