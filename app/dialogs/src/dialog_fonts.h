/// @file dialog_fonts.h
/// @brief The larger font of value edits and value labels.
#pragma once

#include <QFont>

#include <algorithm>

namespace dialogs {

/// `base` one and a half times as large and as heavy (weights stop at the heaviest).
inline QFont ValueFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 1.5);
    const int weight = static_cast<int>(base.weight()) * 3 / 2;
    f.setWeight(static_cast<QFont::Weight>(std::min(weight, static_cast<int>(QFont::Black))));
    return f;
}

}  // namespace dialogs
