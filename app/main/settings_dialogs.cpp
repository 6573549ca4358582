#include "settings_dialogs.h"

#include <QMessageBox>
#include <QString>

namespace rigwin {

bool SettingsDialogs::NotAvailable(QWidget* parent) {
    // Shown by the stand-in only; the real dialogs replace it, so this text is not translated.
    QMessageBox::information(parent, QString(), QStringLiteral("not available yet"));
    return false;
}

bool SettingsDialogs::GameMotion(QWidget* parent, const QString&, tagSETTING_DATA&,
                                 const MotionDefaults&, int, const VehicleInfo&) {
    return NotAvailable(parent);
}

bool SettingsDialogs::UserMotion(QWidget* parent, const QString&, tagUSER_MOTION_DATA&,
                                 const VehicleInfo&) {
    return NotAvailable(parent);
}

bool SettingsDialogs::UserMotionList(QWidget* parent, std::vector<tagUSER_MOTION_DATA>&,
                                     const VehicleInfo&) {
    return NotAvailable(parent);
}

bool SettingsDialogs::SoftSetting(QWidget* parent, const QString&, tagSETTING_DATA&,
                                  const ::GameSetting&, int) {
    return NotAvailable(parent);
}

bool SettingsDialogs::Communication(QWidget* parent, ComSetting&) {
    return NotAvailable(parent);
}

bool SettingsDialogs::Actuator(QWidget* parent, ActuatorSetting&) {
    return NotAvailable(parent);
}

}  // namespace rigwin
