/*
 * Parses and checks whole numbers typed into edits. ParseWholeNumber reads blanks, a sign and
 * digits. CheckRange and CheckLength build on it and return a FieldCheck that carries the message
 * and the control to focus when the text fails.
 */
#include "number_text.h"

#include <limits>

#include "dialog_texts.h"

namespace dialogs {

std::optional<long long> ParseWholeNumber(std::u16string_view text) {
    size_t i = 0;
    auto blank = [&](size_t k) { return k < text.size() && (text[k] == u' ' || text[k] == u'\t'); };
    while (blank(i))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        value = value * 10 + (text[i] - u'0');
        // Stops once the magnitude passes int max + 1 (2147483648). This keeps the sum far from
        // long long overflow and still lets "-2147483648" reach the range check below.
        if (value > std::numeric_limits<int>::max() + 1LL)
            return std::nullopt;
    }
    while (blank(i))
        ++i;
    // Text such as "+" alone or "12a" fails here, because it has no digits or has characters left
    // after the trailing blanks.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return value;
}

FieldCheck CheckRange(std::u16string_view text, int min, int max, int controlId, int& out) {
    const std::optional<long long> value = ParseWholeNumber(text);
    if (!value || *value < min || *value > max)
        return {false, RangeMessage(min, max), controlId};
    out = static_cast<int>(*value);
    return {};
}

FieldCheck CheckLength(std::u16string_view text, size_t max, std::u16string_view name,
                       int controlId) {
    if (text.size() > max)
        return {false, TooLongMessage(name, max, text.size()), controlId};
    return {};
}

std::u16string WholeNumberText(long long value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

}  // namespace dialogs
