/// @file number_text.h
/// @brief Whole numbers typed into plain edits, checked as a dialog checks them before OK.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dialogs {

/// The whole number in `text`: optional blanks, an optional sign, decimal digits, optional
/// blanks. Anything else (empty text, letters, a decimal point, a value outside int) is no
/// number.
std::optional<long long> ParseWholeNumber(std::u16string_view text);

/// Outcome of checking one field.
struct FieldCheck {
    bool ok = true;
    std::u16string message;        ///< what to tell the user when not ok
    int controlId = 0;             ///< the control to focus when not ok
    bool passwordInvalid = false;  ///< the management check refused the password
};

/// Checks that `text` is a whole number in [min, max]; on success `out` holds it.
FieldCheck CheckRange(std::u16string_view text, int min, int max, int controlId, int& out);

/// Checks that `text` has at most `max` characters; `name` names the field in the message.
FieldCheck CheckLength(std::u16string_view text, size_t max, std::u16string_view name,
                       int controlId);

/// Text of a whole number for an edit.
std::u16string WholeNumberText(long long value);

}  // namespace dialogs
