// rigctl-dialogs: opens one settings dialog by name against a settings folder, as the window
// program would, or renders it into a PNG file. For trying a dialog alone and for screenshots.
//
//   rigctl-dialogs PAGE [--settings DIR] [--program DIR] [--soft KEY] [--layout N]
//                  [--screenshot FILE]
//
// PAGE: motion, user-motion, user-motion-list, soft, shift-shock, communication, ip-search,
// adapter-search, actuator. The field-bus drivers beside the engine are loaded for the
// communication pages, as the window program does. --layout shows the actuator dialog's
// screenshot on layout N (0 not operated, 1 6-axis, 2 7-axis, 3 long body, 4 8-axis, 5 2-axis)
// instead of the stored one. Opened to be used, the actuator dialog's test moves go through the
// engine to the board in the communication setting, as in the window program; on a screenshot
// it has no engine and its test moves go nowhere.
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actuator_setting_dlg.h"
#include "adapter_search_dlg.h"
#include "com_setting_dlg.h"
#include "core/addon_registry.h"
#include "core/ini_settings_store.h"
#include "core/ormcs_engine.h"
#include "dialog_texts.h"
#include "dialogs/settings_dialogs.h"
#include "game_setting_dlg.h"
#include "ip_search_dlg.h"
#include "motion_setting_dlg.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "qt_text.h"
#include "settings/hardware_setting_files.h"
#include "settings/ini_file_lang.h"
#include "settings/management_password.h"
#include "shift_shock_dlg.h"
#include "user_motion_rows.h"
#include "user_motion_setting_dlg.h"

namespace {

using namespace dialogs;

// What the command line gives. An empty `settings` path goes as it is to the settings store and
// the dialog context, an empty `program` path is replaced by the program's own folder in main, an
// empty `soft` picks the registry's first soft, and an empty `screenshot` opens the dialog to be
// used instead of rendering it.
struct Options {
    std::string page;
    std::filesystem::path settings;
    std::filesystem::path program;
    std::u16string soft;
    std::string screenshot;
    int layout = -1;  ///< the actuator layout to show; -1 = the stored one
};

// The usage text goes to stderr, and the 2 it returns becomes the exit status. That keeps a bad
// command line apart from a failed render or a missing soft (1) and a finished dialog (0).
int Usage() {
    std::fprintf(stderr,
                 "usage: rigctl-dialogs PAGE [--settings DIR] [--program DIR] [--soft KEY] "
                 "[--layout N] [--screenshot FILE]\n"
                 "PAGE: motion, user-motion, user-motion-list, soft, shift-shock, communication, "
                 "ip-search, adapter-search, actuator\n");
    return 2;
}

// Each option takes the next argument as its value. The first argument not starting with "--" is
// the page. A second bare argument, an unknown option or an option with no value after it makes
// the parse fail, and so does a command line with no page.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advancing `i` past the value keeps the loop from reading the value as the page. When the
        // option is the last argument nothing is read and the parse fails.
        auto value = [&](auto& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--settings") {
            if (!value(text))
                return false;
            o.settings = text;
        } else if (arg == "--program") {
            if (!value(text))
                return false;
            o.program = text;
        } else if (arg == "--soft") {
            if (!value(text))
                return false;
            o.soft = platform::Utf8ToUtf16(text);
        } else if (arg == "--layout") {
            // Only one digit from 0 to 5 is taken: "4" gives layout 4, while "10", "-1" or "x"
            // fail the parse.
            if (!value(text) || text.size() != 1 || text[0] < '0' || text[0] > '5')
                return false;
            o.layout = text[0] - '0';
        } else if (arg == "--screenshot") {
            if (!value(o.screenshot))
                return false;
        } else if (o.page.empty() && arg.rfind("--", 0) != 0) {
            o.page = arg;
        } else {
            return false;
        }
    }
    return !o.page.empty();
}

/// Shows `dialog`, lets it lay itself out, and saves what it shows.
int Render(QDialog& dialog, const std::string& file) {
    // The dialog is shown and sized before the grab. Without the rounds of event processing that
    // follow, the image could be taken before layout and painting settle.
    dialog.show();
    dialog.adjustSize();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // A failed save is reported on stderr and gives exit status 1; a written file gives 0.
    const bool saved = dialog.grab().save(QString::fromStdString(file), "PNG");
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write",
                 file.c_str());
    return saved ? 0 : 1;
}

/// Runs one of the communication dialog's searches alone and prints what was chosen.
bool Search(const std::string& page, const settings::CIniFileLang& language,
            core::OrmcsEngine& engine, int udpPort) {
    // The ip-search page prints the address, TCP port and version of the chosen row. Any other
    // page reaching here runs the adapter search. Cancelling either dialog returns false.
    if (page == "ip-search") {
        CDlgIPSearch dialog(&language, &engine, udpPort);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const IpSearchRowTexts row = IpSearchRow(dialog.Result());
        std::printf("%s port %s version %s\n", platform::Utf16ToUtf8(row.address).c_str(),
                    platform::Utf16ToUtf8(row.tcpPort).c_str(),
                    platform::Utf16ToUtf8(row.version).c_str());
        return true;
    }
    CDlgAdapterSearch dialog(&language, &engine);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    std::printf("%s\n", platform::Utf16ToUtf8(dialog.Result()).c_str());
    return true;
}

}  // namespace

// Order matters: texts, settings store, addons and user motions are loaded first, then the
// communication record and the field-bus drivers. Only then is the context built and the dialog
// opened or rendered.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Options o;
    if (!Parse(argc, argv, o))
        return Usage();
    if (o.program.empty())
        o.program = platform::ProgramDir();

    settings::CIniFileLang language;
    // Texts are loaded only when BuildPath returns 1.
    if (language.BuildPath(o.program) == 1)
        language.Load();
    core::IniSettingsStore store(o.settings);
    core::AddonRegistry registry;
    registry.SetStore(&store);
    // Addons come from the "addon" folder beside the program, or inside --program.
    registry.LoadAddons(o.program / "addon");
    registry.LoadUserMotions();

    // The defaults stand unless the communication file is found and loaded. The registry and the
    // search pages both take the resulting record.
    ComSetting com = settings::DefaultComSetting();
    settings::CIniFileComSetting comFile;
    if (comFile.BuildPath(o.settings) == 1)
        comFile.Load(&com);
    registry.SetComSetting(com);
    core::OrmcsEngine engine;
    // Both field-bus drivers are loaded so the communication pages can list and search them.
    engine.LoadLibECat();
    engine.LoadLibMNet();

    DialogContext context;
    context.language = &language;
    context.registry = &registry;
    context.settingsFolder = o.settings;
    context.engine = &engine;

    const auto games = registry.Games();
    std::u16string key = o.soft;
    std::u16string title;
    // Without --soft the first soft of the registry is taken. With --soft only a matching key sets
    // the title; with no match the key stays as given and the title stays empty.
    for (const auto& [k, t] : games) {
        if (key.empty() || k == key) {
            key = k;
            title = t;
            break;
        }
    }
    const bool needsSoft = o.page == "motion" || o.page == "soft" || o.page == "shift-shock";
    // Only the pages bound to one soft need it. The user-motion pages go on without a soft.
    if (needsSoft && title.empty()) {
        std::fprintf(stderr, "rigctl-dialogs: no soft with an addon and a record\n");
        return 1;
    }

    if (o.screenshot.empty()) {
        bool ok = false;
        // Any page outside this chain ends at Usage, shift-shock among them: that page is only
        // rendered.
        if (o.page == "motion")
            ok = OpenMotionSetting(nullptr, context, key, title);
        else if (o.page == "user-motion")
            ok = OpenUserMotionSetting(nullptr, context, 0);
        else if (o.page == "user-motion-list")
            ok = OpenUserMotionList(nullptr, context);
        else if (o.page == "soft")
            ok = OpenSoftSetting(nullptr, context, key, title);
        else if (o.page == "communication")
            ok = OpenComSetting(nullptr, context);
        else if (o.page == "ip-search" || o.page == "adapter-search")
            ok = Search(o.page, language, engine, com.UDP_PORT);
        else if (o.page == "actuator")
            ok = OpenActuatorSetting(nullptr, context);
        else
            return Usage();
        // "not saved" covers both a cancel and a refused save, and the exit status is 0 either
        // way.
        std::printf("%s\n", ok ? "saved" : "not saved");
        return 0;
    }

    // Screenshots: the dialog as the command would open it, shown without running it.
    tagSETTING_DATA record{};
    // Without a record the zeroed one is shown. The defaults stay zeroed unless the soft has an
    // addon.
    registry.FindSetting(key, record);
    core::AddonEntry entry;
    const bool haveAddon = registry.FindAddon(key, entry);
    tagSETTING_DATA defaults{};
    if (haveAddon)
        entry.GetDefaultSettingData(key.c_str(), &defaults.body, &defaults.chair,
                                    &defaults.bodyBase, &defaults.game);
    // Builds a window title from a text of the language file and the subject named in it,
    // converted for Qt.
    auto titled = [&](settings::LangId id, std::u16string_view subject) {
        return ToQt(SubjectTitle(LangText(&language, id), subject));
    };

    if (o.page == "motion") {
        MotionTargets t;
        t.body = &record.body;
        t.seat = &record.chair;
        t.base = &record.bodyBase;
        t.shiftShock = &record.shiftShock;
        t.defaultBody = &defaults.body;
        t.defaultSeat = &defaults.chair;
        t.defaultBase = &defaults.bodyBase;
        // Without an addon the flags are 0.
        const int flags = haveAddon ? entry.GetSupportMotion(key.c_str()) : 0;
        CMotionSettingDlg dialog(&language, t, flags, {},
                                 titled(settings::LangId::DLG_MAIN_IN_MOTION_SET, title));
        return Render(dialog, o.screenshot);
    }
    if (o.page == "user-motion") {
        tagUSER_MOTION_DATA motion{};
        // Without a stored user motion 0, a new one is shown, bound to the chosen soft and a
        // sample vehicle, "GT3".
        if (!registry.GetUserMotion(0, motion)) {
            motion = NewUserMotion();
            platform::CopyToFixed(motion.TITLE, NewRowName(0));
            platform::CopyToFixed(motion.vehicle.gameKey, key);
            platform::CopyToFixed(motion.vehicle.gameTitle, title);
            platform::CopyToFixed(motion.vehicle.vehicleName, u"GT3");
        }
        std::vector<SoftItem> softs;
        for (const auto& [k, t] : games)
            softs.push_back({k, t});
        MotionTargets t;
        t.body = &motion.body;
        t.seat = &motion.chair;
        t.base = &motion.bodyBase;
        t.vehicle = &motion.vehicle;
        CMotionSettingDlg dialog(
            &language, t, kUserMotionSupportFlags, softs,
            titled(settings::LangId::DLG_MAIN_IN_MOTION_SET, platform::FixedView(motion.TITLE)));
        return Render(dialog, o.screenshot);
    }
    if (o.page == "user-motion-list") {
        std::vector<tagUSER_MOTION_DATA> list;
        for (int i = 0; i < registry.UserMotionCount(); ++i) {
            tagUSER_MOTION_DATA e{};
            if (registry.GetUserMotion(i, e))
                list.push_back(e);
        }
        // An empty list gets two new rows, named by NewRowName(0) and NewRowName(1), so the
        // rendered list is not blank.
        if (list.empty()) {
            for (size_t i = 0; i < 2; ++i) {
                list.push_back(NewUserMotion());
                platform::CopyToFixed(list.back().TITLE, NewRowName(i));
            }
        }
        CUserMotionSettingDlg dialog(&language, list);
        return Render(dialog, o.screenshot);
    }
    if (o.page == "soft") {
        const int flags = haveAddon ? entry.GetUseGameSetting() : 0;
        CGameSettingDlg dialog(&language, record.game, &defaults.game, flags, {},
                               titled(settings::LangId::DLG_MAIN_IN_SOFT_SET, title));
        // ReportsVehicleName is checked for null, and the car-naming text is set only when the
        // addon has it.
        if (haveAddon && entry.ReportsVehicleName != nullptr)
            dialog.SetCarNaming(CarNamingFromAddon(entry.ReportsVehicleName(key.c_str())));
        return Render(dialog, o.screenshot);
    }
    if (o.page == "actuator") {
        ActuatorSetting actuators = settings::DefaultActuatorSetting();
        settings::CIniFileActuatorSetting file;
        if (file.BuildPath(o.settings) == 1)
            file.Load(&actuators);
        // --layout replaces only the layout number. Strokes, centres and the other values stay as
        // stored.
        if (o.layout >= 0)
            actuators.OM = o.layout;
        // No engine is given, so the dialog's test moves go nowhere while it is rendered.
        CDlgActuatorSetting dialog(&language, &actuators, nullptr);
        return Render(dialog, o.screenshot);
    }
    if (o.page == "communication") {
        CComSettingDlg dialog(&language, com, &engine);
        return Render(dialog, o.screenshot);
    }
    if (o.page == "ip-search") {
        CDlgIPSearch dialog(&language, &engine, com.UDP_PORT);
        dialog.show();
        // Boards answering on loopback (the screenshot script starts two) take a moment.
        for (int i = 0; i < 300 && dialog.RowCount() < 2; ++i) {
            QApplication::processEvents();
            platform::SleepMs(5);
        }
        return Render(dialog, o.screenshot);
    }
    if (o.page == "adapter-search") {
        CDlgAdapterSearch dialog(&language, &engine);
        return Render(dialog, o.screenshot);
    }
    if (o.page == "shift-shock") {
        CDlgShiftShock dialog(&record.shiftShock);
        return Render(dialog, o.screenshot);
    }
    // An unknown page, on a screenshot too, ends with the usage text and exit status 2.
    return Usage();
}
