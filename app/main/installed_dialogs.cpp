/*
 * Forwards each settings request of the window to the matching dialogs:: opener, passing the
 * shared context_ and returning that opener's result unchanged.
 */
#include "installed_dialogs.h"

#include <QString>

#include "dialogs/settings_dialogs.h"

namespace rigwin {

bool InstalledDialogs::GameMotion(QWidget* parent, std::u16string_view gameKey,
                                  const QString& gameText) {
    // The game text is converted to an owned UTF-16 string before the dialog opens.
    const std::u16string text = gameText.toStdU16String();
    return dialogs::OpenMotionSetting(parent, context_, gameKey, text);
}

bool InstalledDialogs::SoftSetting(QWidget* parent, std::u16string_view gameKey,
                                   const QString& gameText) {
    const std::u16string text = gameText.toStdU16String();
    return dialogs::OpenSoftSetting(parent, context_, gameKey, text);
}

bool InstalledDialogs::UserMotion(QWidget* parent, int index) {
    return dialogs::OpenUserMotionSetting(parent, context_, index);
}

bool InstalledDialogs::UserMotionList(QWidget* parent) {
    return dialogs::OpenUserMotionList(parent, context_);
}

bool InstalledDialogs::Actuator(QWidget* parent) {
    return dialogs::OpenActuatorSetting(parent, context_);
}

bool InstalledDialogs::Communication(QWidget* parent) {
    return dialogs::OpenComSetting(parent, context_);
}

}  // namespace rigwin
