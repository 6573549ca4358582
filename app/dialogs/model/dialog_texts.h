/// @file dialog_texts.h
/// @brief Window titles and the messages the settings dialogs show, without widgets.
#pragma once

#include <string>
#include <string_view>

#include "settings/ini_file_lang.h"

namespace dialogs {

/// Name of the control program in window titles.
inline constexpr char16_t kProgramTitle[] = u"ORMIX Control";

/// The text of `id` from `lang`, or the built-in English text when `lang` is null.
const std::u16string& LangText(const settings::CIniFileLang* lang, settings::LangId id);

/// "%s %s(%s)": program title, the dialog's name from the language table, and the subject
/// (a soft's display name or a motion name).
std::u16string SubjectTitle(std::u16string_view dialogName, std::u16string_view subject);

/// The message for a number outside its range: "Please enter an integer between MIN and MAX."
std::u16string RangeMessage(int min, int max);

/// The message for text longer than its stored field: "NAME is too long: at most MAX
/// characters can be stored (it has LENGTH)." Nothing is cut; the dialog stays open.
std::u16string TooLongMessage(std::u16string_view name, size_t max, size_t length);

}  // namespace dialogs
