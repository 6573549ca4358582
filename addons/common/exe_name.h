/// @file exe_name.h
/// @brief Case-insensitive matching of the executable names the host passes in.
#pragma once

#include <initializer_list>
#include <string_view>

namespace addon {

/// True when the zero-terminated `name` equals `exe` ignoring letter case (the host's key
/// folding: ASCII and Latin-1 letters). A null `name` matches nothing. Reads `name` no further
/// than its terminator or the length of `exe` plus one.
bool ExeNameIs(const char16_t* name, std::u16string_view exe);

/// True when `name` matches any of `exes`.
bool ExeNameIsOneOf(const char16_t* name, std::initializer_list<std::u16string_view> exes);

}  // namespace addon
