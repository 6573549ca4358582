/// @file settings_dialogs.h
/// @brief One entry point per settings command of the window program. Each opens its dialog
/// modally over `parent`, and on OK stores what changed in the registry and in the settings
/// files. Each returns true only when the dialog was closed with OK and its changes were saved.
///
/// The caller suspends the run loop's motion output (motion and user-motion commands) or stops
/// the run loop (soft setting) around the call, as the run loop requires.
#pragma once

#include <string_view>

#include "dialogs/dialog_context.h"

class QWidget;

namespace dialogs {

/// Motion setting of the soft `softKey`, titled with `displayName`. Opens nothing when the soft
/// has no record or no addon, or when its addon refuses its default settings.
bool OpenMotionSetting(QWidget* parent, DialogContext& context, std::u16string_view softKey,
                       std::u16string_view displayName);

/// Motion setting of user motion `index` (bound to a soft and a vehicle).
bool OpenUserMotionSetting(QWidget* parent, DialogContext& context, int index);

/// The user-motion list: add, delete and rename user motions.
bool OpenUserMotionList(QWidget* parent, DialogContext& context);

}  // namespace dialogs
