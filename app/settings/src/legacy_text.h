#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace settings::detail {

/// The 8-bit code page a settings file without a byte-order mark is read in when it is not
/// UTF-8. Such files are carried over from Windows installations, which keep profile files as
/// "ANSI" text in the user's code page; nearly all rigs run Japanese Windows, whose code page is
/// 932 (Shift-JIS with the Microsoft extensions). The environment variable
/// ORMCS_LEGACY_CODEPAGE (an iconv name such as "CP1252") replaces it for files from other
/// systems.
inline constexpr const char* kDefaultLegacyCodePage = "CP932";

/// The iconv name of the legacy code page in effect (the environment override or the default).
std::string LegacyCodePage();

/// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);

/// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, as readers of the text see it.
std::string ToValidUtf8(std::string_view text);

/// Text of a file without a byte-order mark, as UTF-8.
struct UnmarkedText {
    std::string text;
    bool converted = false;  ///< true when bytes were decoded from the legacy code page
};

/// Decodes the bytes of a file without a byte-order mark. Valid UTF-8 (pure ASCII included) is
/// returned as it is. Otherwise a file that is valid in the legacy code page is decoded from it
/// as a whole. A file valid in neither (a damaged file, or one an earlier version saved with
/// UTF-8 values among legacy lines) is decoded line by line: each line from UTF-8 when it is
/// valid UTF-8, else from UTF-8 only when it finds fewer bad bytes than the code page, bad
/// bytes reading as U+FFFD. When the code page cannot be opened, the bytes are returned unchanged.
UnmarkedText DecodeUnmarkedText(std::string_view bytes);

}  // namespace settings::detail
