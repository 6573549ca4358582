// The communication-setting command.
#include "com_setting_dlg.h"
#include "core/addon_registry.h"
#include "dialogs/settings_dialogs.h"
#include "settings/hardware_setting_files.h"

namespace dialogs {

// Runs the dialog modally on `setting`; the dialog writes into it only when closed with OK, and
// the return says whether that happened.
bool EditComSetting(QWidget* parent, const DialogContext& context, ComSetting& setting) {
    CComSettingDlg dialog(context.language, setting, context.engine, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Edits a copy, so Cancel leaves the registry untouched; after OK the registry is updated before
// the file, so a failed path or save returns false with the registry already changed.
bool OpenComSetting(QWidget* parent, DialogContext& context) {
    if (context.registry == nullptr)
        return false;
    ComSetting record = context.registry->GetComSetting();
    if (!EditComSetting(parent, context, record))
        return false;
    context.registry->SetComSetting(record);
    settings::CIniFileComSetting file;
    return file.BuildPath(context.settingsFolder) == 1 && file.Save(record) == 1;
}

}  // namespace dialogs
