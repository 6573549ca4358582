/*
 * Builds the main window's texts and decisions as plain functions over their inputs: title, tray
 * tip and about texts, the tray click, the user-motion choice, the connect-row fault text, the
 * support rows, outside-program paths, the emergency-stop notice and the message filter. None of
 * them keeps state, so they can be called in any order.
 */
#include "window_rules.h"

#include <ormcs/actuator_setting.h>

#include "core/status_messages.h"
#include "platform/text.h"

namespace rigwin {

std::u16string WindowTitle(std::string_view version, bool debug) {
    std::u16string title = kProgramName;
    title += u" v.";
    // An empty version reads as "?", e.g. " v.?"; version "1.2" gives " v.1.2".
    title += version.empty() ? u"?" : platform::Utf8ToUtf16(version);
    if (debug)
        title += u"【DEBUG】";
    return title;
}

std::u16string TrayTip(std::u16string_view title) {
    // Keeps at most the first 127 UTF-16 units; a shorter title comes back whole.
    return std::u16string(title.substr(0, 127));
}

std::u16string AboutCaption() {
    return std::u16string(kProgramName) + u" バージョン情報";
}

std::u16string AboutText(std::string_view version) {
    return std::u16string(kProgramName) + u" バージョン:" +
           (version.empty() ? u"?" : platform::Utf8ToUtf16(version));
}

ShowCommand TrayLeftClick(bool showingNormalOrMaximised, bool startHidden) {
    // Minimises only a showing window when startHidden is false; showing with startHidden true
    // still restores.
    return showingNormalOrMaximised && !startHidden ? kShowMinimize : kShowRestore;
}

int VehicleMotionIndex(const core::AddonRegistry& registry, bool useUserMotion) {
    if (!useUserMotion)
        return -1;
    VehicleInfo current{};
    if (!registry.GetCurrentGame(current))
        return -1;
    int index = -1;
    // The index is returned only when the lookup succeeds; any failure path yields -1.
    if (!registry.FindUserMotion(platform::FixedView(current.gameKey),
                                 platform::FixedView(current.vehicleName), index, nullptr)) {
        return -1;
    }
    return index;
}

std::u16string ConnectFailedText(int comType, std::u16string_view ngText,
                                 const FieldBusFaults& faults) {
    // On EtherCAT the emergency wins over an alarm; an alarm on slave 2 with number 31 and ngText
    // "NG" gives "NG 2-31".
    if (comType == kComTypeEtherCat) {
        if (faults.ecatEmergency)
            return u"EMG";
        if (faults.ecatAlarm) {
            return std::u16string(ngText) + u" " +
                   platform::Utf8ToUtf16(std::to_string(faults.ecatAlarmSlave) + "-" +
                                         std::to_string(faults.ecatAlarmNumber));
        }
    } else if (comType == kComTypeMotionnet && faults.mnetEmergency) {
        return u"EMG";
    }
    return std::u16string(ngText);
}

std::array<int, 5> SupportRowStates(std::uintptr_t bits, std::intptr_t l) {
    std::array<int, 5> states{};
    for (size_t r = 0; r < states.size(); ++r)
        states[r] = (bits & (1u << r)) != 0 ? 1 : (l == 0 ? 2 : 0);
    return states;
}

std::optional<std::filesystem::path> OutsideProgramPath(const std::filesystem::path& programDir,
                                                        std::u16string_view name,
                                                        std::string* why) {
    // Writes the reason only when the caller passed `why`.
    auto refuse = [&](const char* reason) -> std::optional<std::filesystem::path> {
        if (why != nullptr)
            *why = reason;
        return std::nullopt;
    };
    if (name.empty())
        return refuse("no program name");
    for (char16_t c : name) {
        if (c == u'/' || c == u'\\')
            return refuse("a program name may not contain a folder");
        if (c < 0x20 || c == 0x7F)
            return refuse("a program name may not contain control characters");
    }
    // Any "..", even inside a name such as "a..b", is refused.
    if (name.find(u"..") != std::u16string_view::npos)
        return refuse("a program name may not contain \"..\"");
    // A lone "." passes the ".." check, so it is refused separately.
    if (name == u".")
        return refuse("a program name may not be \".\"");
    return programDir / platform::Utf16ToUtf8(name);
}

std::string EmergencyStopNotice(bool engaged, bool testMove, bool parking) {
    if (!engaged)
        return "emergency stop released: following telemetry again";
    // A cleared stop is reported first; a test move outranks parking.
    if (testMove)
        return "test move: telemetry no longer followed (the stop ends the move and returns "
               "every actuator to its centre)";
    if (parking)
        return "parked: telemetry no longer followed, actuators held at their park positions";
    return "EMERGENCY STOP: telemetry no longer followed, actuators returning to their centres "
           "and held there";
}

bool NeedsControllerLink(std::uint32_t msg) {
    switch (msg) {
        case core::WM_RIG_COM_SETTING:
        case core::WM_RIG_RECONNECT:
        case core::WM_RIG_ACTUATOR_SETTING:
        case core::WM_RIG_FW_UPDATE:
        case core::WM_RIG_HOOK_KEY:
            return true;
        default:
            return false;
    }
}

}  // namespace rigwin
