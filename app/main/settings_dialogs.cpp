#include "settings_dialogs.h"

#include <QMessageBox>
#include <QString>

namespace rigwin {

bool SettingsDialogs::NotAvailable(QWidget* parent) {
    // Shown by the stand-in only; the real dialogs replace it, so this text is not translated.
    QMessageBox::information(parent, QString(), QStringLiteral("not available yet"));
    return false;
}

bool SettingsDialogs::GameMotion(QWidget* parent, std::u16string_view, const QString&) {
    return NotAvailable(parent);
}

bool SettingsDialogs::SoftSetting(QWidget* parent, std::u16string_view, const QString&) {
    return NotAvailable(parent);
}

bool SettingsDialogs::UserMotion(QWidget* parent, int) {
    return NotAvailable(parent);
}

bool SettingsDialogs::UserMotionList(QWidget* parent) {
    return NotAvailable(parent);
}

bool SettingsDialogs::Communication(QWidget* parent) {
    return NotAvailable(parent);
}

bool SettingsDialogs::Actuator(QWidget* parent) {
    return NotAvailable(parent);
}

}  // namespace rigwin
