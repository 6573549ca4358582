/*
 * Compares a zero-terminated host name with a fixed name unit by unit after case folding; the list
 * form just tries each name in turn.
 */
#include "exe_name.h"

#include <platform/text.h>

namespace addon {

bool ExeNameIs(const char16_t* name, std::u16string_view exe) {
    if (name == nullptr)
        return false;
    std::size_t i = 0;
    for (; i < exe.size(); ++i) {
        if (name[i] == 0)
            return false;
        if (platform::LowerKeyChar(name[i]) != platform::LowerKeyChar(exe[i]))
            return false;
    }
    // A longer name such as acs.exex fails here.
    return name[i] == 0;
}

bool ExeNameIsOneOf(const char16_t* name, std::initializer_list<std::u16string_view> exes) {
    for (std::u16string_view exe : exes) {
        if (ExeNameIs(name, exe))
            return true;
    }
    return false;
}

}  // namespace addon
