#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ormcs/effect_record.h"

/// What the monitor dialog shows: its value fields, their labels and formats, as plain data and
/// functions without widgets, so tests check every value text directly.
namespace monitor {

/// Caption of the monitor dialog (UTF-8).
inline constexpr char kCaption[] = "通信データ確認";
/// Text of the close button (control 2).
inline constexpr char kCloseText[] = "閉じる";

/// How a value is written.
enum class FieldFormat {
    kFixed,  ///< "%10.5lf"
    kInt,    ///< "%d"
    kText,   ///< UTF-16 text as it is
};

/// One value field of the dialog.
struct FieldSpec {
    int controlId;            ///< control identifier; the widget's objectName is "idc<id>"
    const char* label;        ///< label beside the value (UTF-8)
    const char* placeholder;  ///< text shown until the first block arrives
    FieldFormat format;
};

/// The value fields in the dialog's order: 13 motion values, the slide amount, 18 vehicle
/// status values.
const std::vector<FieldSpec>& Fields();

/// "%10.5lf" of `value` (UTF-8).
std::string FormatFixed(double value);

/// The text of field `controlId` for `block` (UTF-16). Empty for an unknown control.
std::u16string FormatField(int controlId, const MonitorBlock& block);

}  // namespace monitor
