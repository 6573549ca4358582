// The soft-setting command.
#include <string>

#include "core/addon_registry.h"
#include "dialog_texts.h"
#include "dialogs/settings_dialogs.h"
#include "game_setting_dlg.h"
#include "qt_text.h"
#include "settings/management_password.h"

namespace dialogs {

// Returns false without showing anything when useFlags is 0. Otherwise the game-setting dialog
// edits setting.game directly and the result is true only when it closes with OK.
bool EditSoftSetting(QWidget* parent, const DialogContext& context, const QString& title,
                     tagSETTING_DATA& setting, const GameSetting& defaults, int useFlags,
                     int carNaming) {
    if (useFlags == 0)
        return false;
    const std::filesystem::path file = context.masterPasswordFile;
    // The path is captured by value, so the check stays valid however long the dialog holds it.
    PasswordCheck check = [file](std::u16string_view password) {
        return settings::CheckManagementPassword(password, file);
    };
    CGameSettingDlg dialog(context.language, setting.game, &defaults, useFlags, std::move(check),
                           title, parent);
    dialog.SetCarNaming(CarNamingFromAddon(carNaming));
    return dialog.exec() == QDialog::Accepted;
}

bool OpenSoftSetting(QWidget* parent, DialogContext& context, std::u16string_view softKey,
                     std::u16string_view displayName) {
    if (context.registry == nullptr)
        return false;
    core::AddonRegistry& registry = *context.registry;
    const std::u16string key(softKey);
    tagSETTING_DATA record{};
    core::AddonEntry entry;
    // Both the stored record and the addon entry must exist under the key; if either lookup fails,
    // no dialog is shown.
    if (!registry.FindSetting(key, record) || !registry.FindAddon(key, entry))
        return false;
    tagSETTING_DATA defaults{};
    entry.GetDefaultSettingData(key.c_str(), nullptr, nullptr, nullptr, &defaults.game);
    const QString title = ToQt(SubjectTitle(
        LangText(context.language, settings::LangId::DLG_MAIN_IN_SOFT_SET), displayName));
    // -1 is passed on when the entry gives no ReportsVehicleName function.
    const int carNaming =
        entry.ReportsVehicleName != nullptr ? entry.ReportsVehicleName(key.c_str()) : -1;
    if (!EditSoftSetting(parent, context, title, record, defaults.game, entry.GetUseGameSetting(),
                         carNaming))
        return false;
    // The record is stored and saved only after OK; the result is whatever SaveSetting returns.
    registry.StoreSetting(key, record);
    return registry.SaveSetting(key);
}

}  // namespace dialogs
