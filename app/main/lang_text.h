/// @file lang_text.h
/// @brief Texts of the language table as Qt strings.
#pragma once

#include <QString>

#include "settings/ini_file_lang.h"

namespace rigwin {

inline QString Text(const settings::CIniFileLang& lang, settings::LangId id) {
    return QString::fromStdU16String(lang.Text(id));
}

}  // namespace rigwin
