/// @file settings_dialogs.h
/// @brief One entry point per settings command. Each opens its dialog modally over `parent`
/// and returns true only when it was closed with OK.
///
/// The Edit* functions edit the records they are given, in place and only on OK; the caller
/// stores and saves them (the window program does). The Open* functions do the whole command
/// against the registry in `context`: copy the records out, edit, store and save; they return
/// true when the dialog was closed with OK and the save succeeded.
///
/// The caller suspends the run loop's motion output (motion and user-motion commands) or stops
/// the run loop (soft setting) around the call, as the run loop requires.
#pragma once

#include <QString>

#include <string_view>
#include <vector>

#include <ormcs/actuator_setting.h>
#include <ormcs/setting_data.h>
#include <ormcs/vehicle_info.h>

#include "dialogs/dialog_context.h"

class QWidget;

namespace dialogs {

/// Motion setting of a soft: its three motion groups and, through the shift-shock button, its
/// shift shock. The defaults feed the reset button; `supportMotion` is the addon's
/// GetSupportMotion for the soft.
bool EditGameMotion(QWidget* parent, const DialogContext& context, const QString& title,
                    tagSETTING_DATA& setting, const BodySetting& defaultBody,
                    const ChairSetting& defaultSeat, const BodyBaseSetting& defaultBase,
                    int supportMotion);

/// Motion setting of one user motion: its groups and the soft and vehicle it is bound to. The
/// soft-name combo lists the softs of `context.registry` (empty without one); `current` is the
/// vehicle being driven, for the "current information" button.
bool EditUserMotion(QWidget* parent, const DialogContext& context, const QString& title,
                    tagUSER_MOTION_DATA& entry, const VehicleInfo& current);

/// The user-motion list: add, delete and rename. On OK `list` has been replaced.
bool EditUserMotionList(QWidget* parent, const DialogContext& context,
                        std::vector<tagUSER_MOTION_DATA>& list);

/// The soft setting (the game's own settings). `defaults` feeds the reset button; `useFlags` is
/// the addon's GetUseGameSetting. With use flags 0 nothing opens. The management password is
/// checked against `context.masterPasswordFile` once, on OK. `carNaming` is the addon's
/// ReportsVehicleName for the game (-1: it does not say); the dialog tells what it means for
/// per-car user motions.
bool EditSoftSetting(QWidget* parent, const DialogContext& context, const QString& title,
                     tagSETTING_DATA& setting, const GameSetting& defaults, int useFlags,
                     int carNaming = -1);

/// The whole motion-setting command for the soft `softKey`, titled with `displayName`. Opens
/// nothing when the soft has no record or no addon, or when its addon refuses its defaults.
bool OpenMotionSetting(QWidget* parent, DialogContext& context, std::u16string_view softKey,
                       std::u16string_view displayName);

/// The whole user-motion edit command for user motion `index`.
bool OpenUserMotionSetting(QWidget* parent, DialogContext& context, int index);

/// The whole user-motion list command.
bool OpenUserMotionList(QWidget* parent, DialogContext& context);

/// The whole soft-setting command for the soft `softKey`.
bool OpenSoftSetting(QWidget* parent, DialogContext& context, std::u16string_view softKey,
                     std::u16string_view displayName);

/// Communication setting: how the program reaches the actuator controller. `context.engine`
/// (may be null) tells which field-bus drivers are loaded and runs the board and adapter
/// searches.
bool EditComSetting(QWidget* parent, const DialogContext& context, ComSetting& setting);

/// The whole communication command: the registry's record edited, stored and saved to
/// `Setting.ini` in `context.settingsFolder`. The caller stops the run loop before and restarts
/// it afterwards, so the next run uses the new record.
bool OpenComSetting(QWidget* parent, DialogContext& context);

/// The actuator setting: the layout and its strokes, centres, axes, reverse flags, geometry and
/// effect values. While it is open, moving a centre or stroke slider, a preset and the effect
/// test move the real actuators through `context.engine` (nothing moves without one).
bool EditActuatorSetting(QWidget* parent, const DialogContext& context, ActuatorSetting& setting);

/// The whole actuator-setting command: the record of `Setting.ini` in `context.settingsFolder`
/// is edited, handed to `context.engine` (a refusal discards the edit) and saved.
bool OpenActuatorSetting(QWidget* parent, DialogContext& context);

}  // namespace dialogs
