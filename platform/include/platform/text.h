#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// UTF-8 to UTF-16. Invalid or overlong sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

/// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

/// Key case folding used for every key table: A-Z and U+00C0-U+00DE (except U+00D7) map to
/// their lower-case forms; every other character is unchanged.
constexpr char16_t LowerKeyChar(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)
        return static_cast<char16_t>(c + 0x20);
    return c;
}

/// LowerKeyChar() applied to each UTF-16 unit.
std::u16string LowerKey(std::u16string_view key);

/// The same folding on UTF-8 text (Latin-1 letters in their two-byte UTF-8 form included).
std::string LowerKey(std::string_view key);

/// Length of a fixed UTF-16 array up to its first NUL, never more than N.
template <size_t N>
constexpr size_t FixedLength(const char16_t (&src)[N]) {
    size_t n = 0;
    while (n < N && src[n] != 0)
        ++n;
    return n;
}

/// The text of a fixed UTF-16 array (bounded by N even if unterminated).
template <size_t N>
std::u16string_view FixedView(const char16_t (&src)[N]) {
    return std::u16string_view(src, FixedLength(src));
}

// GCC 12 cannot always see a view's length when it is computed from a short literal at the call
// site, and then warns that the surrogate check below could index past that literal; it only runs
// when the view is longer than the array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
/// Copies `src` into a fixed UTF-16 array, cut to fit, always terminated; the rest is zeroed.
template <size_t N>
void CopyToFixed(char16_t (&dst)[N], std::u16string_view src) {
    static_assert(N > 0);
    size_t n = src.size();
    if (n > N - 1) {
        n = N - 1;
        // Do not leave half of a surrogate pair at the cut.
        if (n > 0 && src[n - 1] >= 0xD800 && src[n - 1] <= 0xDBFF)
            --n;
    }
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i];
    for (size_t i = n; i < N; ++i)
        dst[i] = 0;
}
#pragma GCC diagnostic pop

}  // namespace platform
