/// @file qt_text.h
/// @brief UTF-16 text of the records and the language table as Qt strings, and back.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace dialogs {

inline QString ToQt(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString ToQt(std::string_view ascii) {
    return QString::fromUtf8(ascii.data(), static_cast<qsizetype>(ascii.size()));
}

inline std::u16string FromQt(const QString& text) {
    return text.toStdU16String();
}

/// objectName of a control: "idc" and its identifier, so tests find every control.
inline QString ControlName(int id) {
    return QStringLiteral("idc%1").arg(id);
}

}  // namespace dialogs
