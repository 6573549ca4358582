// The motion and user-motion commands: copy the records out of the registry, run the dialog,
// and on OK put them back and save them.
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

std::vector<SoftItem> SoftItemsOf(const core::AddonRegistry& registry) {
    std::vector<SoftItem> items;
    for (const auto& [key, title] : registry.Games())
        items.push_back({key, title});
    return items;
}

std::vector<tagUSER_MOTION_DATA> UserMotionsOf(const core::AddonRegistry& registry) {
    std::vector<tagUSER_MOTION_DATA> list(static_cast<size_t>(registry.UserMotionCount()));
    for (size_t i = 0; i < list.size(); ++i) {
        if (!registry.GetUserMotion(static_cast<int>(i), list[i])) {
            list.resize(i);
            break;
        }
    }
    return list;
}

}  // namespace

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

    MotionTargets targets;
    targets.body = &record.body;
    targets.seat = &record.chair;
    targets.base = &record.bodyBase;
    targets.shiftShock = &record.shiftShock;
    targets.defaultBody = &defaultBody;
    targets.defaultSeat = &defaultSeat;
    targets.defaultBase = &defaultBase;
    const QString title = ToQt(SubjectTitle(
        LangText(context.language, settings::LangId::DLG_MAIN_IN_MOTION_SET), displayName));
    CMotionSettingDlg dialog(context.language, targets, entry.GetSupportMotion(key.c_str()), {},
                             title, parent);
    if (dialog.exec() != QDialog::Accepted)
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

    MotionTargets targets;
    targets.body = &entry.body;
    targets.seat = &entry.chair;
    targets.base = &entry.bodyBase;
    targets.vehicle = &entry.vehicle;
    targets.currentVehicle = &current;
    const QString title =
        ToQt(SubjectTitle(LangText(context.language, settings::LangId::DLG_MAIN_IN_MOTION_SET),
                          platform::FixedView(entry.TITLE)));
    CMotionSettingDlg dialog(context.language, targets, kUserMotionSupportFlags,
                             SoftItemsOf(registry), title, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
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
    CUserMotionSettingDlg dialog(context.language, list, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    registry.SetUserMotions(std::move(list));
    return registry.SaveUserMotion(0, true);
}

}  // namespace dialogs
