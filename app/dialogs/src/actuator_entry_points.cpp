// The actuator-setting command.
#include "actuator_moves.h"
#include "actuator_setting_dlg.h"
#include "core/engine_api.h"
#include "dialogs/settings_dialogs.h"
#include "settings/hardware_setting_files.h"

namespace dialogs {

bool EditActuatorSetting(QWidget* parent, const DialogContext& context, ActuatorSetting& setting) {
    // Declared before the dialog: the pages centre the actuators through it when they go.
    EngineActuatorMoves moves(context.engine, context.drive);
    CDlgActuatorSetting dialog(context.language, &setting, &moves, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool OpenActuatorSetting(QWidget* parent, DialogContext& context) {
    settings::CIniFileActuatorSetting file;
    ActuatorSetting record{};
    if (file.BuildPath(context.settingsFolder) != 1 || file.Load(&record) != 1)
        return false;
    if (!EditActuatorSetting(parent, context, record))
        return false;
    // The engine checks the record in place; what it accepts is what is saved.
    if (context.engine != nullptr && context.engine->SetActuatorSetting(&record) == -1)
        return false;
    return file.Save(record) == 1;
}

}  // namespace dialogs
