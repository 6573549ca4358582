/// @file installed_dialogs.h
/// @brief The settings dialogs of app/dialogs behind the window's SettingsDialogs seam. Dialogs
/// not built yet keep the stand-in's "not available yet".
#pragma once

#include "dialogs/dialog_context.h"
#include "settings_dialogs.h"

namespace rigwin {

class InstalledDialogs final : public SettingsDialogs {
  public:
    /// `context` names the texts, registry, settings folder and engine the dialogs work on.
    explicit InstalledDialogs(dialogs::DialogContext context) : context_(std::move(context)) {}

    bool GameMotion(QWidget* parent, std::u16string_view gameKey, const QString& gameText) override;
    bool SoftSetting(QWidget* parent, std::u16string_view gameKey,
                     const QString& gameText) override;
    bool UserMotion(QWidget* parent, int index) override;
    bool UserMotionList(QWidget* parent) override;
    bool Actuator(QWidget* parent) override;
    bool Communication(QWidget* parent) override;

  private:
    dialogs::DialogContext context_;
};

}  // namespace rigwin
