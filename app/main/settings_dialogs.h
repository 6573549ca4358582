/// @file settings_dialogs.h
/// @brief The settings dialogs as the main window calls them: one virtual per dialog. Each opens
/// its dialog modally over `parent`, and on OK stores what changed in the registry and the
/// settings files; it returns true only when the dialog was closed with OK and saved. The window
/// does the run loop's side around each call (motion output suspended, or the run stopped and
/// restarted) and refreshes its lists afterwards.
///
/// The base class is the stand-in for dialogs that do not exist yet: it says so in a message box
/// and changes nothing.
#pragma once

#include <string_view>

class QString;
class QWidget;

namespace rigwin {

class SettingsDialogs {
  public:
    virtual ~SettingsDialogs() = default;

    /// Motion setting of a game (`gameText` as the game list shows it).
    virtual bool GameMotion(QWidget* parent, std::u16string_view gameKey, const QString& gameText);
    /// The game's own (soft) setting; opens only when the addon says it has such settings.
    virtual bool SoftSetting(QWidget* parent, std::u16string_view gameKey, const QString& gameText);
    /// Motion setting of user motion `index`.
    virtual bool UserMotion(QWidget* parent, int index);
    /// The user-motion list editor.
    virtual bool UserMotionList(QWidget* parent);
    /// The communication setting (the run loop is stopped while it is open).
    virtual bool Communication(QWidget* parent);
    /// The actuator setting (motion output suspended while it is open).
    virtual bool Actuator(QWidget* parent);

  protected:
    /// The stand-in's answer: a message box saying the dialog is not available yet.
    static bool NotAvailable(QWidget* parent);
};

}  // namespace rigwin
