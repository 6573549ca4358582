/// @file window_rules.h
/// @brief What the main window decides, as plain functions the tests call without widgets:
/// title and about texts, the tray click, the local-socket commands, the vehicle-motion choice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/addon_registry.h"
#include "local_command.h"

namespace rigwin {

/// Name of the program in the title, the tray tip and the about box.
inline constexpr char16_t kProgramName[] = u"ORMIX Control";

/// Show commands carried in wParam of WM_RIG_SHOW (the values the original window system uses).
enum ShowCommand : int {
    kShowHide = 0,
    kShowMinimize = 6,
    kShowRestore = 9,
};

/// "ORMIX Control v.<version>" ("v.?" when the version is unknown), with "【DEBUG】" appended when
/// the DEBUG switch is set.
std::u16string WindowTitle(std::string_view version, bool debug);

/// The tray tip: the title cut to 127 characters.
std::u16string TrayTip(std::u16string_view title);

/// Caption and text of the about box ("%s バージョン:%s", or ":?" without a version).
std::u16string AboutCaption();
std::u16string AboutText(std::string_view version);

/// What a left click on the tray icon does: minimise a window that is showing (normal or
/// maximised) once it has been shown, otherwise restore it.
ShowCommand TrayLeftClick(bool showingNormalOrMaximised, bool startHidden);

/// The user motion to select after a vehicle change: the index of the first user motion of the
/// current game and vehicle when `useUserMotion` is set and one matches, else -1 (the window
/// then shows DLG_MAIN_IN_USE_DEF_MOTION in its message area).
int VehicleMotionIndex(const core::AddonRegistry& registry, bool useUserMotion);

/// What the field-bus drivers report when the connect row failed.
struct FieldBusFaults {
    bool ecatEmergency = false;  ///< ormcsIsEMGECat
    bool ecatAlarm = false;      ///< ormcsIsAlarmECat
    int ecatAlarmSlave = 0;      ///< ormcsGetAlarmSlaveNoECat
    int ecatAlarmNumber = 0;     ///< ormcsGetAlarmNoECat
    bool mnetEmergency = false;  ///< ormcsIsEMGMNet
};

/// The connect row's text for a failed state on a field bus: "EMG" for an emergency stop,
/// "<NG> <slave>-<alarm>" for an EtherCAT alarm, else `ngText`. Other transports: `ngText`.
std::u16string ConnectFailedText(int comType, std::u16string_view ngText,
                                 const FieldBusFaults& faults);

/// The support page's five rows after WM_RIG_SUPPORT_MOTION (set `bits`, lParam `l`): every row
/// not supported (2) when `l` is 0, else blank (0); then each row whose bit (0x01..0x10) is set
/// is supported (1). Bit 0x20 and higher have no row.
std::array<int, 5> SupportRowStates(std::uintptr_t bits, std::intptr_t l);

/// The program file of an outside program named in Setting.ini (PLUGSETUPEXE, FWUPEXE):
/// `programDir / name` when `name` is a plain file name. Refused (empty, with the reason in
/// `why`): an empty name, a separator ('/' or '\\'), "..", or a control character. The settings
/// file can therefore only choose among the programs of the program folder, never a path.
std::optional<std::filesystem::path> OutsideProgramPath(const std::filesystem::path& programDir,
                                                        std::u16string_view name, std::string* why);

/// The notice for a change of the emergency stop (`engaged` as the change was posted; a test
/// move and a park are stops too).
std::string EmergencyStopNotice(bool engaged, bool testMove, bool parking);

/// Whether a window message restarts the run loop or opens a hardware dialog (reconnect, the
/// hot-keys, the communication, actuator and firmware commands). Such messages are dropped while
/// an outside program has the controller link.
bool NeedsControllerLink(std::uint32_t msg);

}  // namespace rigwin
