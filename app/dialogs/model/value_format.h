/// @file value_format.h
/// @brief Slider positions and the text of the edit beside each slider.
///
/// Every tunable value is a slider holding an integer position; the edit beside it shows the
/// position in the value's unit. These functions are the whole conversion, shared by all
/// settings dialogs, so the widget layer never computes a number itself.
#pragma once

#include <string>
#include <string_view>

namespace dialogs {

/// How an edit shows its slider's position.
enum class ValueFormat : int {
    Whole,       ///< the position itself ("%G")
    Tenths,      ///< position x 0.1 with one decimal ("%1.1f")
    Hundredths,  ///< position x 0.01 with two decimals ("%1.2f")
};

/// Slider position per unit of the shown value: 1, 10 or 100.
double ScaleOf(ValueFormat format);

/// The edit text of a slider position. Locale-independent: always '.' as decimal separator,
/// whatever LC_NUMERIC the window toolkit has set.
std::string FormatPosition(int position, ValueFormat format);

/// Reads typed text as a decimal number: leading white space is skipped, then the longest
/// decimal number (optional sign, digits, '.', exponent) is taken. Text that does not start
/// with a number, and a number that is not finite, read as 0.
double ParseDecimal(std::string_view text);

/// Slider position for an already rounded raw position (for example value / 0.1 + 0.5):
/// truncated toward zero and limited to [`min`, `max`] as the slider limits it. The raw value is
/// limited before it is converted, so any stored or typed value gives a defined position (a
/// value that is not finite gives the position nearest 0).
int PositionFromRaw(double raw, int min, int max);

/// Slider position for a typed number: `scale` x `value` + 0.5, then PositionFromRaw.
int PositionFromValue(double value, double scale, int min, int max);

/// Slider position for typed edit text (ParseDecimal, then PositionFromValue with the format's
/// scale).
int PositionFromText(std::string_view text, ValueFormat format, int min, int max);

/// Limits `position` to [`min`, `max`].
int LimitPosition(int position, int min, int max);

}  // namespace dialogs
