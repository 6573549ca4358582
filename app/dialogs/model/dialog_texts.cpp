/*
 * Builds the strings the settings dialogs show: language texts with a built-in fallback, window
 * titles, and the range and length messages that the form checks return when they refuse input.
 */
#include "dialog_texts.h"

#include <string>

namespace dialogs {
namespace {

std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

const std::u16string& LangText(const settings::CIniFileLang* lang, settings::LangId id) {
    // Built once on the first call with a null lang. The reference it returns lives as long as the
    // program; a reference taken from lang lives only as long as that table.
    static const settings::CIniFileLang builtIn;
    return (lang != nullptr ? *lang : builtIn).Text(id);
}

std::u16string SubjectTitle(std::u16string_view dialogName, std::u16string_view subject) {
    // A dialog name "Setting" with subject "X" gives kProgramTitle, a space, then "Setting(X)",
    // with no space before the parenthesis.
    std::u16string out(kProgramTitle);
    out += u' ';
    out += dialogName;
    out += u'(';
    out += subject;
    out += u')';
    return out;
}

std::u16string RangeMessage(int min, int max) {
    return Ascii("Please enter an integer between " + std::to_string(min) + " and " +
                 std::to_string(max) + ".");
}

std::u16string TooLongMessage(std::u16string_view name, size_t max, size_t length) {
    std::u16string out(name);
    out += Ascii(" is too long: at most " + std::to_string(max) +
                 " characters can be stored (it has " + std::to_string(length) + ").");
    return out;
}

}  // namespace dialogs
