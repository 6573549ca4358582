/// @file settings_dialogs.h
/// @brief The settings dialogs as the main window calls them: one virtual per dialog. Each edits
/// the record it is given and returns true on OK; the window alone stores, saves and restarts.
///
/// The base class is the stand-in used until the dialogs exist: it says so in a message box and
/// changes nothing.
#pragma once

#include <vector>

#include <ormcs/actuator_setting.h>
#include <ormcs/board_records.h>
#include <ormcs/setting_data.h>
#include <ormcs/vehicle_info.h>

class QString;
class QWidget;

namespace rigwin {

/// The addon's defaults for a game, fetched with GetDefaultSettingData.
struct MotionDefaults {
    BodySetting body{};
    ChairSetting chair{};
    BodyBaseSetting base{};
};

class SettingsDialogs {
  public:
    virtual ~SettingsDialogs() = default;

    /// Motion setting of a game (`setting` edited in place), with the addon's defaults, its
    /// support-motion set and the current vehicle.
    virtual bool GameMotion(QWidget* parent, const QString& title, tagSETTING_DATA& setting,
                            const MotionDefaults& defaults, int supportMotion,
                            const VehicleInfo& current);
    /// Motion setting of one user motion: every support flag set, no defaults.
    virtual bool UserMotion(QWidget* parent, const QString& title, tagUSER_MOTION_DATA& entry,
                            const VehicleInfo& current);
    /// The user-motion list editor on the whole list.
    virtual bool UserMotionList(QWidget* parent, std::vector<tagUSER_MOTION_DATA>& list,
                                const VehicleInfo& current);
    /// The game (soft) setting dialog with the game's defaults and GetUseGameSetting's value.
    virtual bool SoftSetting(QWidget* parent, const QString& title, tagSETTING_DATA& setting,
                             const ::GameSetting& defaults, int useGameSetting);
    /// The communication setting dialog (run loop stopped while it is open).
    virtual bool Communication(QWidget* parent, ComSetting& com);
    /// The actuator setting dialog (motion disabled while it is open).
    virtual bool Actuator(QWidget* parent, ActuatorSetting& actuator);

  protected:
    /// The stand-in's answer: a message box saying the dialog is not available yet.
    static bool NotAvailable(QWidget* parent);
};

}  // namespace rigwin
