/*
 * Converts between slider positions and shown values. A format gives the scale (1, 10 or 100) and
 * its decimals. Typed text is parsed leniently into a double. Raw doubles become positions by
 * truncation and then clamping, and PositionFromText chains parse, scale and half-step rounding.
 */
#include "value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace dialogs {

double ScaleOf(ValueFormat format) {
    switch (format) {
        case ValueFormat::Tenths:
            return 10.0;
        case ValueFormat::Hundredths:
            return 100.0;
        case ValueFormat::Whole:
            break;
    }
    return 1.0;
}

std::string FormatPosition(int position, ValueFormat format) {
    if (format == ValueFormat::Whole)
        return std::to_string(position);
    const int decimals = format == ValueFormat::Tenths ? 1 : 2;
    // Position 37 in Tenths gives 3.7, written "3.7"; in Hundredths it gives "0.37".
    const double value = position / ScaleOf(format);
    char buffer[64];
    const auto res =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, res.ptr);
}

// Unparsable text yields 0.0 rather than an error, so it ends up as the position of zero limited
// to the slider range.
double ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars would also accept "inf" and "nan"; only digits and '.' may start a number here.
    if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        return 0.0;
    double value = 0.0;
    // from_chars stops at the first character it cannot use, so "1.5abc" reads as 1.5.
    const auto res = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                     std::chars_format::general);
    if (res.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
}

int LimitPosition(int position, int min, int max) {
    // If max is below min, the range collapses to min instead of breaking std::clamp's
    // precondition.
    return std::clamp(position, min, std::max(min, max));
}

int PositionFromRaw(double raw, int min, int max) {
    if (!std::isfinite(raw))
        return LimitPosition(0, min, max);
    // Limited in floating point first: converting an out-of-range double to int is undefined.
    const double limited = std::clamp(raw, static_cast<double>(min) - 1.0,
                                      static_cast<double>(std::max(min, max)) + 1.0);
    return LimitPosition(static_cast<int>(std::trunc(limited)), min, max);
}

int PositionFromValue(double value, double scale, int min, int max) {
    // The 0.5 rounds non-negative values to the nearest step: 2.37 in Tenths gives 23.7 + 0.5 =
    // 24.2, position 24.
    return PositionFromRaw(scale * value + 0.5, min, max);
}

int PositionFromText(std::string_view text, ValueFormat format, int min, int max) {
    return PositionFromValue(ParseDecimal(text), ScaleOf(format), min, max);
}

}  // namespace dialogs
