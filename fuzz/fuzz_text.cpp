// UTF-8 and UTF-16 conversion of outside text (INI and language files, game strings): any
// input must convert without fault, and the results must be well-formed and stable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

bool WellFormedUtf16(std::u16string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As UTF-8: decoding gives well-formed UTF-16 that survives a round trip unchanged.
    std::u16string wide = platform::Utf8ToUtf16(bytes);
    if (!WellFormedUtf16(wide))
        __builtin_trap();
    std::string narrow = platform::Utf16ToUtf8(wide);
    if (platform::Utf8ToUtf16(narrow) != wide)
        __builtin_trap();
    if (platform::LowerKey(bytes).size() != size)
        __builtin_trap();
    if (platform::Utf8ToUtf16(platform::LowerKey(narrow)) != platform::LowerKey(wide))
        __builtin_trap();

    // As UTF-16 units (what a fixed record from another program holds).
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    std::u16string back = platform::Utf8ToUtf16(platform::Utf16ToUtf8(units));
    if (!WellFormedUtf16(back) || back.size() > units.size())
        __builtin_trap();

    char16_t fixed[8];
    platform::CopyToFixed(fixed, units);
    if (platform::FixedLength(fixed) >= 8 || fixed[7] != 0)
        __builtin_trap();
    return 0;
}
