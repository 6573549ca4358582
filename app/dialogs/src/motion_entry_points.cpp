// The motion and user-motion commands.
#include <string>
#include <vector>

#include "core/addon_registry.h"
#include "dialog_texts.h"
#include "dialogs/settings_dialogs.h"
#include "motion_setting_dlg.h"
#include "platform/text.h"
#include "qt_text.h"
#include "user_motion_setting_dlg.h"

namespace dialogs {
namespace {

// Turns the registry's game list into key and title items. A null registry gives an empty list, so
// the soft combo stays empty.
std::vector<SoftItem> SoftItemsOf(const core::AddonRegistry* registry) {
    std::vector<SoftItem> items;
    if (registry == nullptr)
        return items;
    for (const auto& [key, title] : registry->Games())
        items.push_back({key, title});
    return items;
}

// Copies the user motions in index order and stops at the first index GetUserMotion rejects, so
// the list holds only the entries before that index.
std::vector<tagUSER_MOTION_DATA> UserMotionsOf(const core::AddonRegistry& registry) {
    std::vector<tagUSER_MOTION_DATA> list;
    for (int i = 0; i < registry.UserMotionCount(); ++i) {
        tagUSER_MOTION_DATA entry{};
        if (!registry.GetUserMotion(i, entry))
            break;
        list.push_back(entry);
    }
    return list;
}

QString MotionTitle(const DialogContext& context, std::u16string_view subject) {
    return ToQt(SubjectTitle(LangText(context.language, settings::LangId::DLG_MAIN_IN_MOTION_SET),
                             subject));
}

}  // namespace

// The targets point into `setting` itself, so the dialog writes the body, chair, base and shift
// shock there only on OK. The defaults feed the reset button, and because no vehicle target is set
// the vehicle group stays disabled.
bool EditGameMotion(QWidget* parent, const DialogContext& context, const QString& title,
                    tagSETTING_DATA& setting, const BodySetting& defaultBody,
                    const ChairSetting& defaultSeat, const BodyBaseSetting& defaultBase,
                    int supportMotion) {
    MotionTargets targets;
    targets.body = &setting.body;
    targets.seat = &setting.chair;
    targets.base = &setting.bodyBase;
    targets.shiftShock = &setting.shiftShock;
    targets.defaultBody = &defaultBody;
    targets.defaultSeat = &defaultSeat;
    targets.defaultBase = &defaultBase;
    CMotionSettingDlg dialog(context.language, targets, supportMotion, {}, title, parent);
    return dialog.exec() == QDialog::Accepted;
}

// No defaults and no shift shock are given here, so the dialog hides both the reset and
// shift-shock buttons. The vehicle target enables the soft and vehicle fields.
bool EditUserMotion(QWidget* parent, const DialogContext& context, const QString& title,
                    tagUSER_MOTION_DATA& entry, const VehicleInfo& current) {
    MotionTargets targets;
    targets.body = &entry.body;
    targets.seat = &entry.chair;
    targets.base = &entry.bodyBase;
    targets.vehicle = &entry.vehicle;
    targets.currentVehicle = &current;
    CMotionSettingDlg dialog(context.language, targets, kUserMotionSupportFlags,
                             SoftItemsOf(context.registry), title, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool EditUserMotionList(QWidget* parent, const DialogContext& context,
                        std::vector<tagUSER_MOTION_DATA>& list) {
    CUserMotionSettingDlg dialog(context.language, list, parent);
    return dialog.exec() == QDialog::Accepted;
}

// The key needs both a stored setting and an addon, and the addon must supply defaults (a zero
// return aborts). The record is stored and saved only after OK, and the result is the save's
// result.
bool OpenMotionSetting(QWidget* parent, DialogContext& context, std::u16string_view softKey,
                       std::u16string_view displayName) {
    if (context.registry == nullptr)
        return false;
    core::AddonRegistry& registry = *context.registry;
    const std::u16string key(softKey);
    tagSETTING_DATA record{};
    core::AddonEntry entry;
    if (!registry.FindSetting(key, record) || !registry.FindAddon(key, entry))
        return false;
    BodySetting defaultBody{};
    ChairSetting defaultSeat{};
    BodyBaseSetting defaultBase{};
    if (entry.GetDefaultSettingData(key.c_str(), &defaultBody, &defaultSeat, &defaultBase,
                                    nullptr) == 0)
        return false;
    if (!EditGameMotion(parent, context, MotionTitle(context, displayName), record, defaultBody,
                        defaultSeat, defaultBase, entry.GetSupportMotion(key.c_str())))
        return false;
    registry.StoreSetting(key, record);
    return registry.SaveSetting(key);
}

bool OpenUserMotionSetting(QWidget* parent, DialogContext& context, int index) {
    if (context.registry == nullptr)
        return false;
    core::AddonRegistry& registry = *context.registry;
    tagUSER_MOTION_DATA entry{};
    if (!registry.GetUserMotion(index, entry))
        return false;
    VehicleInfo current{};
    if (!registry.GetCurrentGame(current))
        current = VehicleInfo{};
    if (!EditUserMotion(parent, context, MotionTitle(context, platform::FixedView(entry.TITLE)),
                        entry, current))
        return false;
    // The list is read again after the dialog, and the index is checked against it before the
    // edited entry replaces its slot.
    std::vector<tagUSER_MOTION_DATA> list = UserMotionsOf(registry);
    if (static_cast<size_t>(index) >= list.size())
        return false;
    list[static_cast<size_t>(index)] = entry;
    registry.SetUserMotions(std::move(list));
    return registry.SaveUserMotion(index, false);
}

bool OpenUserMotionList(QWidget* parent, DialogContext& context) {
    if (context.registry == nullptr)
        return false;
    core::AddonRegistry& registry = *context.registry;
    std::vector<tagUSER_MOTION_DATA> list = UserMotionsOf(registry);
    // The list is edited in place, and the registry's user motions are replaced and saved only on
    // OK.
    if (!EditUserMotionList(parent, context, list))
        return false;
    registry.SetUserMotions(std::move(list));
    return registry.SaveUserMotion(0, true);
}

}  // namespace dialogs
